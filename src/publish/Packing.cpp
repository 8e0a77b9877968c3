/*
 * Makes the dated folder for a publication period, has the archiver write its output there, and
 * reports the outcome in one message. Pack drives this: the two dates give the folder name,
 * makePeriodFolder must succeed before the archiver is started, and the exit status chooses the
 * text. A relative output folder is joined to the working folder both when the folder is made and
 * when the archive is measured. outputFolderProblem stands outside that run and answers with text,
 * changing nothing on disk.
 */
#include "publish/Packing.h"

#include "data/DateValue.h"
#include "data/ScopeGuard.h"

#include <cerrno>
#include <cstring>
#include <system_error>
#include <unistd.h>

namespace qb {

namespace {

// Shows the busy cursor for a scope, however it ends.
ScopeGuard busyWhile(BusyIndicator* busy)
{
    // Without an indicator the guard is built on an empty std::function, so the caller holds a
    // guard either way and need not test for null.
    if (!busy)
        return ScopeGuard(std::function<void()> {});
    busy->setBusy(true);
    return ScopeGuard([busy] { busy->setBusy(false); });
}

} // namespace

std::string periodFolderName(double periodFrom, double periodTo)
{
    return displayDate(periodFrom) + "-" + displayDate(periodTo);
}

std::string outputPath(const OutputSettings& output, const std::string& periodFolder)
{
    // Plain joining: "out", "01.09.2000-30.09.2000" and "orvan.news" give
    // "out/01.09.2000-30.09.2000/orvan.news". An empty folder would give a path from the root;
    // makePeriodFolder refuses that case before Pack gets here.
    return output.folder + "/" + periodFolder + "/" + output.fileName;
}

bool makePeriodFolder(const std::filesystem::path& workingFolder, const std::string& outputFolder,
    const std::string& periodFolder, std::string* reason, FileSystem& files)
{
    const auto refuse = [reason](std::string why) {
        if (reason)
            *reason = std::move(why);
        return false;
    };
    // Joining an empty path would yield the working folder itself, which passes the directory test
    // below, and the period folder would land there.
    if (outputFolder.empty())
        return refuse("No output folder is set. Choose one in Options, Folder...");
    std::error_code error;
    // operator/ keeps an absolute output folder as it is.
    const std::filesystem::path parent = std::filesystem::absolute(workingFolder / outputFolder, error);
    const std::filesystem::path folder = parent / periodFolder;
    if (!std::filesystem::is_directory(parent, error)) {
        const std::string why = std::filesystem::exists(parent) ? "it is not a folder" : "it does not exist";
        return refuse(folder.string() + ": the output folder " + parent.string() + " cannot be used, " + why
            + ". Choose an existing folder in Options, Folder...");
    }
    try {
        files.createFolder(folder);
    } catch (const FileError& failure) {
        // The folder is named first; the system's reason ends the seam's text.
        const std::string text = failure.what();
        // The last ": " is the cut, and 2 skips the colon and the space: "out/x: Permission
        // denied" leaves "Permission denied". Text without a separator is shown whole.
        const std::size_t reasonAt = text.rfind(": ");
        return refuse(
            folder.string() + ": " + (reasonAt == std::string::npos ? text : text.substr(reasonAt + 2)));
    }
    if (!std::filesystem::is_directory(folder, error))
        return refuse(folder.string() + ": a file of that name is in the way");
    return true;
}

std::string archiveLine(const std::filesystem::path& archive)
{
    std::error_code error;
    const std::filesystem::path full = std::filesystem::absolute(archive, error).lexically_normal();
    // file_size clears the error when it succeeds, so the test below speaks for the size alone and
    // not for the absolute() call before it.
    const auto size = std::filesystem::file_size(full, error);
    if (error)
        return full.string();
    return full.string() + " (" + std::to_string(size) + (size == 1 ? " byte)" : " bytes)");
}

std::string outputFolderProblem(const std::filesystem::path& workingFolder, const std::string& outputFolder)
{
    if (outputFolder.empty())
        return {};
    std::error_code error;
    std::filesystem::path folder
        = std::filesystem::absolute(workingFolder / outputFolder, error).lexically_normal();
    // A trailing slash leaves an empty file name, and the parent of "/srv/out/" would be
    // "/srv/out" itself. Stripping it makes the later parent tests look at "/srv".
    if (folder.filename().empty())
        folder = folder.parent_path();
    if (std::filesystem::is_directory(folder, error))
        return {};
    if (std::filesystem::exists(folder, error))
        return folder.string() + " is a file, not a folder";
    const std::filesystem::path parent = folder.parent_path();
    if (std::filesystem::exists(parent, error) && !std::filesystem::is_directory(parent, error))
        return parent.string() + " is a file, not a folder";
    if (!std::filesystem::is_directory(parent, error))
        return parent.string() + ", the folder it would be made in, does not exist";
    if (::access(parent.c_str(), W_OK | X_OK) != 0)
        return "it cannot be made in " + parent.string() + ": " + std::strerror(errno);
    return {};
}

std::vector<std::string> archiverArguments(const std::string& archivePath)
{
    return { "a", archivePath, "news", "main.e" };
}

Packing::Packing(EditorUi& ui, Archiver& archiver, FileSystem& files)
    : ui_(ui)
    , archiver_(archiver)
    , files_(files)
{
}

bool Packing::Pack(double periodFrom, double periodTo, const OutputSettings& output,
    const std::filesystem::path& workingFolder, BusyIndicator* busy)
{
    const std::string periodFolder = periodFolderName(periodFrom, periodTo);
    std::string reason;
    if (!makePeriodFolder(workingFolder, output.folder, periodFolder, &reason, files_)) {
        ui_.information(CannotCreatePrefix + periodFolder + "\n" + reason);
        return false;
    }
    int status = -1;
    {
        // The inner scope ends before the message is shown, so the busy cursor is gone by the time
        // the editor has to answer.
        const ScopeGuard busyNow = busyWhile(busy);
        status = archiver_.run(workingFolder, archiverArguments(outputPath(output, periodFolder)));
    }
    const bool packed = status == 0;
    std::string message = packed ? PackedMessage : ArchiverFailedMessage;
    if (packed)
        message += "\n" + archiveLine(workingFolder / outputPath(output, periodFolder));
    // An archiver that never ran, or was killed, is named, so the editor knows what to mend.
    if (!packed && !archiver_.failureReason().empty())
        message += "\n" + archiver_.failureReason();
    ui_.information(message);
    return packed;
}

} // namespace qb
