#pragma once

#include "data/FileSystem.h"
#include "data/NewsData.h"
#include "ports/Archiver.h"
#include "ports/BusyIndicator.h"
#include "ports/EditorUi.h"
#include "publish/OutputSettings.h"

#include <filesystem>
#include <string>
#include <vector>

namespace qb {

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
