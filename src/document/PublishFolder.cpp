/*
 * Opens a folder's document for programs without a window. open() fills the document's own tables
 * and has to come before includeWindowWork(), which replays onto them; loadTables() fills tables
 * the caller owns. The period and output settings are read anew at each call.
 */
#include "document/PublishFolder.h"

#include "data/TableFile.h"
#include "document/SettingsFiles.h"
#include "document/WindowWork.h"

namespace qb {

// Made absolute first, so a later change of current directory does not move it. Each member is
// built from the one before, so their order of declaration must stay.
PublishFolder::PublishFolder(std::filesystem::path folder)
    : folder_(std::filesystem::absolute(folder))
    , files_(std::make_unique<LocalFileSystem>(folder_))
    , store_(std::make_unique<FolderStore>(*files_))
    , document_(std::make_unique<Document>(*store_))
{
}

FileSystem& PublishFolder::files()
{
    return *files_;
}

void PublishFolder::loadTables(NewsData& data)
{
    data.openAll([this](Table& table) {
        // The notes are dropped after each table, and the empty progress makes the store load
        // without reporting.
        LoadNotes notes;
        store_->loadTable(table, notes, {});
    });
}

bool PublishFolder::open(std::ostream& err)
{
    try {
        document_->open();
        return true;
    } catch (const Error& failure) {
        // Only Error becomes a message and false; other exceptions reach the caller.
        err << "quillbox: the tables of " << folder_.string() << " cannot be read: " << failure.what()
            << '\n';
        return false;
    }
}

void PublishFolder::includeWindowWork(std::ostream& err)
{
    WindowWork(defaultRecoveryFolders()).includeTold(data(), folder_, *files_, err);
}

bool PublishFolder::loadTables(NewsData& data, std::ostream& err)
{
    try {
        loadTables(data);
        return true;
    } catch (const Error& failure) {
        err << "quillbox: the tables of " << folder_.string() << " cannot be read: " << failure.what()
            << '\n';
        return false;
    }
}

std::optional<std::pair<double, double>> PublishFolder::rangePeriod() const
{
    const std::optional<RangeValues> range = document_->settings().range();
    if (!range)
        return std::nullopt;
    return std::make_pair(range->periodFrom, range->periodTo);
}

OutputSettings PublishFolder::outputSettings() const
{
    OutputSettings settings;
    const std::vector<std::string> lines = document_->settings().name().lines;
    if (lines.empty())
        return settings;
    // An empty first line means this folder and the default file name, whatever a second line
    // says.
    if (lines[0].empty()) {
        settings.folder = folder_.string();
        return settings;
    }
    settings.fileName = lines[0];
    if (lines.size() > 1)
        settings.folder = lines[1];
    return settings;
}

} // namespace qb
