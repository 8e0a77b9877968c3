#include "data/TableSaving.h"

#include "data/NewsData.h"
#include "data/TableFile.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <exception>

namespace qb {

namespace {

std::string timestamp(std::time_t now)
{
    std::tm local {};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H-%M-%S", &local);
    return text;
}

// MESS.CSV -> MESS-2026-12-22T13-05-01.CSV, with a counter when two copies share a second.
std::filesystem::path recoveryPathFor(
    const std::string& file, const std::filesystem::path& folder, FileSystem& fileSystem)
{
    const std::filesystem::path name(file);
    const std::string base = name.stem().string() + "-" + timestamp(fileSystem.now());
    std::filesystem::path path = folder / (base + name.extension().string());
    for (int copy = 2; fileSystem.exists(path); ++copy)
        path = folder / (base + "-" + std::to_string(copy) + name.extension().string());
    return path;
}

void writeRecoveryCopy(
    Table& table, SaveFailure& failure, const std::filesystem::path& folder, FileSystem& fileSystem)
{
    try {
        fileSystem.createFolders(folder);
        const std::filesystem::path path = recoveryPathFor(failure.file, folder, fileSystem);
        SaveToFile(table, path, table.persistence.PersistentSaveOptions, fileSystem);
        failure.recoveryPath = path;
    } catch (const std::exception& error) {
        failure.recoveryError = error.what();
    }
}

// PARAML.CSV is written twice: only the outcome of the last write of a file counts, and a
// recovery copy made for an earlier write is superseded.
void forgetEarlierFailure(std::vector<SaveFailure>& failures, const std::string& file, FileSystem& fileSystem)
{
    std::erase_if(failures, [&](const SaveFailure& failure) {
        if (failure.file != file)
            return false;
        if (!failure.recoveryPath.empty()) {
            try {
                fileSystem.remove(failure.recoveryPath);
            } catch (const std::exception&) {
                // A superfluous copy left behind loses nothing.
            }
        }
        return true;
    });
}

} // namespace

std::filesystem::path defaultRecoveryFolder()
{
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state && *state == '/')
        return std::filesystem::path(state) / "quillbox";
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home && *home ? home : ".") / ".local" / "state" / "quillbox";
}

std::vector<SaveFailure> saveAllTables(
    NewsData& data, FileSystem& fileSystem, const std::filesystem::path& recoveryFolder)
{
    std::vector<SaveFailure> failures;
    auto order = data.openingOrder();
    std::reverse(order.begin(), order.end());
    for (Table* table : order) {
        const std::string file = table->persistence.PersistentFile;
        try {
            const bool wasSaved = table->persistentSaved;
            SavePersistent(*table, fileSystem);
            if (!wasSaved && table->persistentSaved)
                forgetEarlierFailure(failures, file, fileSystem);
        } catch (const std::exception& error) {
            SaveFailure failure { file, table->name(), error.what(), {}, {} };
            writeRecoveryCopy(*table, failure, recoveryFolder, fileSystem);
            if (!failure.recoveryPath.empty())
                forgetEarlierFailure(failures, file, fileSystem);
            failures.push_back(std::move(failure));
        }
    }
    return failures;
}

std::string describeSaveFailures(const std::vector<SaveFailure>& failures)
{
    std::string text;
    for (const SaveFailure& failure : failures) {
        if (!text.empty())
            text += "\n\n";
        text += failure.file + " could not be saved: " + failure.reason + "\n";
        if (!failure.recoveryPath.empty())
            text += "Its rows were saved to " + failure.recoveryPath.string() + ".";
        else
            text += "A copy could not be written either: " + failure.recoveryError;
    }
    return text;
}

} // namespace qb
