// Feeds the input as the records of a change journal whose header matches the demo tables, reads
// it and replays it onto them: no input may crash the reader or the replay, what is replayed is
// whole commands only, and the tables replayed onto still save and load back.

// Journals with long tails are the point: up to 1 MiB unless told otherwise.
#define QB_FUZZ_MAX_LEN "1048576"
#include "FuzzLength.h"
#include "MemoryFileSystem.h"

#include "data/ChangeJournal.h"
#include "data/NewsData.h"
#include "data/Recovery.h"
#include "data/TableFile.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

const std::filesystem::path journalFile = "state/journal.qbj";

// The demo folder's table files in memory, and a header-only journal made for them.
struct Demo {
    qb::fakes::MemoryFileSystem files;
    std::string header;
    Demo()
    {
        qb::LocalFileSystem disk(QB_SOURCE_DIR "/demo");
        for (const char* name : { "MESS.CSV", "ACTS.CSV", "ACTL.CSV", "PARAML.CSV" })
            files.files[name] = disk.readWhole(name);
        qb::NewsData data;
        open(data, files);
        qb::JournalHeader head;
        head.workingFolder = "/demo";
        head.files = qb::journalledFiles(data.history);
        for (const std::string& file : head.files)
            head.base.push_back(qb::fingerprintOf(files, file));
        qb::ChangeJournal journal(files, journalFile, head);
        journal.startWith({});
        header = files.files[journalFile.string()];
        files.files.erase(journalFile.string());
    }
    static void open(qb::NewsData& data, qb::FileSystem& from)
    {
        data.openAll([&from](qb::Table& table) { qb::LoadPersistent(table, from); });
    }
};

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const Demo demo;
    qb::fakes::MemoryFileSystem folder = demo.files;
    folder.files[journalFile.string()] = demo.header + std::string(reinterpret_cast<const char*>(data), size);
    qb::JournalContents contents;
    try {
        contents = qb::readJournal(folder, journalFile);
    } catch (const qb::JournalError&) {
        fail("a journal with a good header was refused whole");
    }
    if (contents.loss.any() && qb::describeLoss(contents.loss).empty())
        fail("a loss that is not told");
    qb::NewsData tables;
    Demo::open(tables, folder);
    const qb::RecoveryResult result = qb::recoverTables(tables.history, contents, folder);
    if (result.applied.size() > contents.commands.size())
        fail("more commands replayed than the journal holds");
    // The text being typed goes into its cell, or is told with its text.
    if (contents.draft) {
        const std::string told = qb::recoverDraft(tables.history, *contents.draft);
        if (!told.empty() && told.find(contents.draft->text) == std::string::npos)
            fail("a draft that could not be stored is told without its text");
    }
    // Whatever was replayed, the tables still save and the saved files load again.
    try {
        for (qb::Table* table : tables.openingOrder())
            qb::SavePersistent(*table, folder);
        qb::NewsData again;
        Demo::open(again, folder);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "replayed tables do not save and load: %s\n", error.what());
        std::abort();
    }
    return 0;
}
