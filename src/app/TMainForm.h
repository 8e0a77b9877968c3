#pragma once

// moc cannot parse the std concepts that the core headers pull in.
#ifndef Q_MOC_RUN
#include "app/PeriodHost.h"
#include "data/NewsData.h"
#include "document/DocumentSettings.h"
#include "ports/Archiver.h"
#include "ports/BusyIndicator.h"
#endif
#include "app/CommandList.h"
#include "app/PublishSummaryDialog.h"
#include "widgets/MessageBoxes.h"

#include <QMainWindow>

#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QLabel;

namespace qb {

class ActionCommands;
class ActionPanel;
class CopyDaysDialog;
class FindController;
class LocalPreviewRun;
class MessageCommands;
class KeyboardHome;
class KeyboardShortcutsDialog;
class MessagePanel;
class MessagePreview;
class MoveToDayDialog;
class PreviewPanel;
class ProblemsController;
class SelectedMessages;
class SpellingController;
class SpellingDialog;
class TAboutBox;
class TFilterForm;
class TForm2;
class NewsReportDialog;
class ToolPanel;
class TWorkFolderForm;
class WorkKeeper;

// The main window on the document's tables: owner of the dialogs and of the insert-date picker,
// which shows and changes the document's insert date.
// Its parts are panels of their own (tool panel, message grid, action area, preview); its commands
// are QActions found by object name, all made in createCommands().
class TMainForm : public QMainWindow, public PeriodHost, public BusyIndicator {
    Q_OBJECT
public:
    // The window on `data`, whose tables are open and outlive it; creates the dialogs in their order,
    // which read and write the settings files through `settings`, opened with the document.
    TMainForm(NewsData& data, DocumentSettings& settings);
    // A window on tables opened without a document: it reads the working folder's settings files
    // itself, and the tables ask it for the insert date while it lives.
    explicit TMainForm(NewsData& data);
    ~TMainForm() override;

    // The boxes every command of the window shows; tests script their answers.
    MessageBoxes& messageBoxes() { return boxes_; }
    // What Create runs to pack the news; "filer.bat" in the working folder unless replaced.
    void setArchiver(Archiver* archiver);
    LocalPreviewRun* previewRun() const { return previewRun_.get(); }
    // What Create and Make Local Preview ask before writing; scripted along with the boxes.
    PublishGate& publishGate() { return publishGate_; }
    ProblemsController* problems() const { return problems_; }
    SpellingController* spelling() const { return spelling_; }
    FindController* finder() const { return finder_; }

    // Handlers of the window.
    void FormShow();
    void FormClose();
    void Exit1Click();
    void Label2Click();
    void About1Click();

    // Commands of the dialogs and of publishing.
    void Create();
    void SetPeriod();
    void SetOutFolder();
    void UpdateSite1Click();
    // Options, "Preview Database...": where "Make Local Preview" writes.
    void PreviewDatabase1Click();
    // Options, "Spelling...": the language the messages are checked in.
    void Spelling1Click();
    // File, "Inspect News...": a news file as the handheld reads it.
    void InspectNews1Click();
    // Actions, "Move to Day...": the selected messages to a day picked on a calendar.
    void MoveToDay1Click();
    // Actions, "Copy Days...": every message of a range of days onto other days.
    void CopyDays1Click();

    // Stores what was typed into the grids and not yet posted; run before the tables are saved.
    void PostPendingEdits();
    // Why the window's own settings ("spelling") were passed over, one text each; those of the
    // document's files come from the document.
    std::vector<std::string> passedOverSettings() const;
    // Notes of the start-up, in the status bar beside the panels; none clears them.
    void showStartNotes(const std::vector<std::string>& notes);

    // Who runs File, "Save" and "Recover Set-Aside Work..."; without one they do nothing.
    void setWorkKeeper(WorkKeeper* keeper);
    // The status bar's last-saved time.
    void showSaved(std::time_t when);

    // True once File, "E&xit" has ended the run.
    bool exitRequested() const { return exitRequested_; }

    // PeriodHost
    NewsData& newsData() override { return data_; }
    double insertDateValue() const override { return settings_.insertDate(); }
    void setInsertDateValue(double value) override;
    void ShowPeriod() override;
    void DateTimePickerChange() override;

    // BusyIndicator
    void setBusy(bool busy) override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void build();
    // Releases the parts that watch the tables or each other, in order; safe on a half-built window.
    void tearDown();
    void createCommands();
    void buildWindow();
    void buildStatusBar();
    void buildMenus();
    void createDialogs();
    // Runs a command handler; what it does not catch is shown in an error box and the program goes on.
    void run(const std::function<void()>& handler);
    void insertDayPicked(const QDate& day);
    bool mayPublish(PublishSummary summary);
    void showUndoSteps();
    void takeStep(bool forwards);
    // Runs the one-message command on a selection of one, the command on many otherwise; `keep` leaves
    // the selection marked afterwards, for the next move.
    void onSelection(void (MessageCommands::*one)(),
        void (SelectedMessages::*many)(const std::vector<std::int32_t>&), bool keep);
    void copySelection();
    void messagesDropped(const std::vector<std::int32_t>& keys, double day, bool copy);

    NewsData& data_;
    std::unique_ptr<DocumentSettings> ownSettings_; // for tables opened without a document
    DocumentSettings& settings_;
    MessageBoxes boxes_;
    CommandList commands_;
    std::unique_ptr<MessageCommands> messageCommands_;
    std::unique_ptr<SelectedMessages> selectedMessages_;
    std::unique_ptr<ActionCommands> actionCommands_;
    std::unique_ptr<MessagePreview> preview_;
    std::unique_ptr<Archiver> filer_;
    Archiver* archiver_ = nullptr;
    Subscription insertDateBound_; // the tables ask its own settings for the insert date while it lives
    std::unique_ptr<LocalPreviewRun> previewRun_;

    ToolPanel* toolPanel_ = nullptr;
    MessagePanel* messagePanel_ = nullptr;
    ActionPanel* actionPanel_ = nullptr;
    PreviewPanel* previewPanel_ = nullptr;
    ProblemsController* problems_ = nullptr;
    SpellingController* spelling_ = nullptr;
    KeyboardHome* keyboardHome_ = nullptr;
    FindController* finder_ = nullptr;
    PublishGate publishGate_;
    QLabel* StatusPanel[3] = { nullptr, nullptr, nullptr };
    QLabel* NotePanel = nullptr; // start-up notes
    QLabel* SavedPanel = nullptr; // when the tables were last saved

    // Created once after the tables are open and kept to the end of the run.
    TWorkFolderForm* WorkFolderForm = nullptr;
    TForm2* Form2 = nullptr;
    TAboutBox* AboutBox = nullptr;
    TFilterForm* FilterForm = nullptr;
    NewsReportDialog* newsReport_ = nullptr;
    MoveToDayDialog* moveToDay_ = nullptr;
    CopyDaysDialog* copyDays_ = nullptr;
    SpellingDialog* spellingForm_ = nullptr;
    KeyboardShortcutsDialog* keyboardShortcuts_ = nullptr;

    bool exitRequested_ = false;
    WorkKeeper* workKeeper_ = nullptr;
};

} // namespace qb
