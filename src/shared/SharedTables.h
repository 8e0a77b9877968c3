#pragma once

#include <string>

namespace qb {

class FileSystem;
class NewsData;
class PgConnection;
class Table;

// The store's table that keeps a table file's rows ("mess" for MESS.CSV); empty for a table that
// has no file.
std::string storeTableOf(const Table& table);

// Copies the tables of `data`, opened from a folder, into `store`, which must hold no schedule yet;
// the tables the store needs are made first. One transaction: a failure leaves the store as it was.
// Throws SharedStoreError.
void shareTables(NewsData& data, PgConnection& store);

// Opens the tables of `data` with the store's rows, in the order a folder's files would give them,
// so that saving them writes the files the folder would hold. Throws SharedStoreError naming the
// row and field of a value no table could hold.
void openFromStore(NewsData& data, PgConnection& store);

// `quillbox share`: the tables of the folder `files` is rooted in, copied into an empty store.
// Throws TableLoadError for a table file that cannot be read, SharedStoreError as above.
void shareFolder(FileSystem& files, PgConnection& store);
// `quillbox export`: the store's tables written into the folder as the four table files, byte for
// byte what the window would save on File, "Save". Throws FileError naming the file not written.
void exportToFolder(PgConnection& store, FileSystem& files);

} // namespace qb
