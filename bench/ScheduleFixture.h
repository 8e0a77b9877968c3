#pragma once

// A schedule written by the generator, opened from its files as the program opens it: the tables, the
// preview hub and a grid model on the messages and on the actions, the period covering all of it.

#include "BigSchedule.h"
#include "data/NewsData.h"
#include "data/TableFile.h"
#include "editing/MessageCommands.h"
#include "editing/Preview.h"
#include "widgets/TableModel.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace qb::bench {

// A fresh folder under the system's temporary folder, removed at the end.
class ScratchFolder {
public:
    explicit ScratchFolder(const std::string& stem)
    {
        std::string pattern = (std::filesystem::temp_directory_path() / (stem + ".XXXXXX")).string();
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("cannot make a temporary folder");
        path_ = pattern;
    }
    ~ScratchFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Makes a folder current for a scope.
class InFolder {
public:
    explicit InFolder(const std::filesystem::path& folder)
        : previous_(std::filesystem::current_path())
    {
        std::filesystem::current_path(folder);
    }
    ~InFolder() { std::filesystem::current_path(previous_); }
    InFolder(const InFolder&) = delete;
    InFolder& operator=(const InFolder&) = delete;

private:
    std::filesystem::path previous_;
};

// The preview controls, reduced to counting what they are told.
struct CountingPreview : PreviewView {
    long memoUpdates = 0;
    void setMemoLines(const std::vector<std::string>&) override { ++memoUpdates; }
    void showHintStrip(const HintStrip&) override { }
    void setHintPanelVisible(bool) override { }
    int hintPanelWidth() const override { return 213; }
};

// Answers every question with Yes and shows nothing.
struct YesUi : EditorUi {
    void information(const std::string&) override { }
    void error(const std::string&) override { }
    bool confirm(const std::string&) override { return true; }
    void focusMessageGrid() override { }
};

inline double seconds(std::chrono::steady_clock::duration span)
{
    return std::chrono::duration<double>(span).count();
}

inline std::vector<GridColumn> messageColumns()
{
    GridColumn date { MessFields::Date, "Date", 70 };
    GridColumn text { MessFields::Message, "Message", 400 };
    text.editable = true;
    return { date, text, { MessFields::CalcOvDay, "OvDay", 40 }, { MessFields::Type, "Type", 30 } };
}

inline std::vector<GridColumn> actionColumns()
{
    return { { ActionFields::LookAct, "Action", 120 }, { ActionFields::DysplayParam, "Action Param", 120 } };
}

struct OpenSchedule {
    explicit OpenSchedule(const ScheduleSize& size)
        : folder("quillbox-bench")
    {
        writeBigSchedule(folder.path(), size);
        const InFolder inside(folder.path());
        const auto started = std::chrono::steady_clock::now();
        data.openAll([](Table& table) { LoadPersistent(table); });
        data.setPeriod(BigScheduleFirstDay, BigScheduleFirstDay + scheduleDays(size) - 1);
        // The grids are bound once the tables are open, as the main window binds them.
        messages = std::make_unique<TableModel>(data.MessSource, messageColumns());
        actions = std::make_unique<TableModel>(data.ActionSource, actionColumns());
        openSeconds = seconds(std::chrono::steady_clock::now() - started);
    }

    ScratchFolder folder;
    NewsData data;
    CountingPreview view;
    MessagePreview hub { data, view };
    std::unique_ptr<TableModel> messages;
    std::unique_ptr<TableModel> actions;
    YesUi ui;
    MessageCommands commands { data, ui };
    double openSeconds = 0.0;
};

} // namespace qb::bench
