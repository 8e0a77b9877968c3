#pragma once

#include "data/FileSystem.h"
#include "data/NewsData.h"
#include "editing/EditorUi.h"

#include <filesystem>
#include <string>
#include <vector>

namespace qb {

// The output folder and file name of "Set Output Properties", taken as typed.
struct OutputSettings {
    std::string folder;
    std::string fileName = "orvan.news";
};

// Shown while the archiver runs (a busy cursor on the window).
class BusyIndicator {
public:
    virtual ~BusyIndicator() = default;
    virtual void setBusy(bool busy) = 0;
};

// Runs "filer.bat" with an argument vector in the working folder and waits for it.
class Archiver {
public:
    virtual ~Archiver() = default;
    // The exit status; -1 when the archiver could not be started or did not exit normally.
    virtual int run(const std::filesystem::path& workingFolder, const std::vector<std::string>& arguments)
        = 0;
    // Why the last run could not start or was ended abnormally; empty when it ran to its own exit.
    virtual std::string failureReason() const { return {}; }
};

// "Create": writes "news" for the period, makes the period folder and has the archiver pack it.
class CreateNews {
public:
    CreateNews(NewsData& data, EditorUi& ui, FileSystem& files, Archiver& archiver);

    // Writes "news" in `workingFolder` (the window passes the program's current folder), then
    // packs it; every outcome is told through the EditorUi. The process's current folder is
    // never changed. `busy` may be null.
    void Create(const OutputSettings& output, const std::filesystem::path& workingFolder,
        BusyIndicator* busy = nullptr);

private:
    NewsData& data_;
    EditorUi& ui_;
    FileSystem& files_;
    Archiver& archiver_;
};

} // namespace qb
