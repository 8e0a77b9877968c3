/*
 * Finds where the editor's own working folder belongs, copies the installed demo there on first
 * use and gives it a preview database. Each step leaves alone a folder that is already there, or
 * hands over to makeFolderPreview. The two path functions create nothing; the two makers return a
 * problem as text, empty for success, so the caller can decide whether to go on.
 */
#include "cli/UserFolder.h"

#include "document/PreviewSettingsFile.h"
#include "publish/FolderDataSources.h"

#include <cstdlib>
#include <exception>
#include <fstream>
#include <sstream>
#include <system_error>
#include <unistd.h>

namespace qb {

std::filesystem::path userWorkingFolder()
{
    const char* data = std::getenv("XDG_DATA_HOME");
    // A relative XDG folder is to be ignored, the base directory rules say.
    if (data && *data == '/')
        return std::filesystem::path(data) / "quillbox" / "work";
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home && *home ? home : ".") / ".local" / "share" / "quillbox" / "work";
}

std::optional<std::filesystem::path> installedDemoFolder()
{
    std::error_code error;
    // The link names the running binary itself, however it was started: /usr/bin/quillbox gives
    // /usr after two parents, and so /usr/share/quillbox/demo.
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return std::nullopt;
    const std::filesystem::path demo = program.parent_path().parent_path() / "share" / "quillbox" / "demo";
    if (!std::filesystem::is_directory(demo, error))
        return std::nullopt;
    return demo;
}

std::string makeWorkingFolderFrom(const std::filesystem::path& demo, const std::filesystem::path& folder)
{
    std::error_code error;
    if (std::filesystem::is_directory(folder, error))
        return {};
    // The process id keeps two starts at once out of each other's copy, and a sibling path lets
    // the rename stay within one folder.
    std::filesystem::path partial = folder;
    partial += ".partial." + std::to_string(::getpid());
    std::filesystem::remove_all(partial, error);
    std::filesystem::create_directories(folder.parent_path(), error);
    if (!error)
        std::filesystem::copy(demo, partial, std::filesystem::copy_options::recursive, error);
    // The demo's "name" packs into "out" beside the tables.
    if (!error)
        std::filesystem::create_directory(partial / "out", error);
    if (!error)
        std::filesystem::rename(partial, folder, error);
    if (error) {
        // A code of its own, so that the cleanup does not overwrite the error told below.
        std::error_code ignored;
        std::filesystem::remove_all(partial, ignored);
        return "cannot make the working folder " + folder.string() + " from " + demo.string() + ": "
            + error.message();
    }
    return {};
}

std::string makeUserPreview(const std::filesystem::path& folder, const std::filesystem::path& schema)
{
    std::ifstream file(schema);
    std::ostringstream statements;
    statements << file.rdbuf();
    if (!file || statements.str().empty())
        return "no preview database was made: the tables' statements " + schema.string() + " cannot be read";
    try {
        makeFolderPreview(folder, DemoPreviewDataSource, statements.str());
    } catch (const std::exception& failure) {
        return failure.what();
    }
    return {};
}

} // namespace qb
