#pragma once

#include "data/FileSystem.h"
#include "ports/Archiver.h"
#include "ports/BusyIndicator.h"
#include "ports/EditorUi.h"
#include "publish/OutputSettings.h"

#include <filesystem>
#include <string>
#include <vector>

namespace qb {

inline const char* const PackedMessage = " Creating is succesfully completed ";
inline const char* const ArchiverFailedMessage = "Error: incorrect terminate Filer.exe ";
inline const char* const CannotCreatePrefix = "Cannot create ";

// dd.mm.yyyy-dd.mm.yyyy, the first date always the period's start.
std::string periodFolderName(double periodFrom, double periodTo);

// Output folder, period folder and output file name joined by slashes, each as typed.
std::string outputPath(const OutputSettings& output, const std::string& periodFolder);

// Makes the period folder directly under the output folder, or finds it there; a relative output
// folder is taken in the working folder. False when the output folder is empty, does not exist
// or is no folder, or when the period folder cannot be made; then nothing is made and `reason`
// gets the full path, why, and what the editor can do about it.
bool makePeriodFolder(const std::filesystem::path& workingFolder, const std::string& outputFolder,
    const std::string& periodFolder, std::string* reason = nullptr, FileSystem& files = FileSystem::local());

// Why the output folder can neither be found nor made by the Folder dialog's single step (its parent
// missing, not a folder, or not writable), with the full path; empty when it is there or can be made.
std::string outputFolderProblem(const std::filesystem::path& workingFolder, const std::string& outputFolder);

// What the archiver is handed: its add command, the archive, and the two files it packs.
std::vector<std::string> archiverArguments(const std::string& archivePath);

// The line added under the success text: the archive's full path and size (the path alone when the
// archiver left no file there).
std::string archiveLine(const std::filesystem::path& archive);

// The second half of "Create": the period folder, then the archiver packing "news" and "main.e".
class Packing {
public:
    Packing(EditorUi& ui, Archiver& archiver, FileSystem& files = FileSystem::local());

    // Tells the editor how it went; true when the archiver made the output file.
    bool Pack(double periodFrom, double periodTo, const OutputSettings& output,
        const std::filesystem::path& workingFolder, BusyIndicator* busy = nullptr);

private:
    EditorUi& ui_;
    Archiver& archiver_;
    FileSystem& files_;
};

} // namespace qb
