#include "app/TMainForm.h"

#include "app/ActionPanel.h"
#include "app/CommandKeys.h"
#include "app/CopyDaysDialog.h"
#include "app/DateConversion.h"
#include "app/FindController.h"
#include "app/HelpViewer.h"
#include "app/KeyboardHome.h"
#include "app/KeyboardShortcutsDialog.h"
#include "app/LocalPreviewRun.h"
#include "app/MessagePanel.h"
#include "app/MoveToDayDialog.h"
#include "app/NewsReportDialog.h"
#include "app/PreviewPanel.h"
#include "app/ProblemsController.h"
#include "app/ProblemsPanel.h"
#include "app/SpellingController.h"
#include "app/SpellingDialog.h"
#include "app/TAboutBox.h"
#include "app/TFilterForm.h"
#include "app/TForm2.h"
#include "app/TPreviewForm.h"
#include "app/TWorkFolderForm.h"
#include "app/ToolPanel.h"
#include "app/WorkKeeper.h"
#include "data/Check.h"
#include "data/DateValue.h"
#include "data/Error.h"
#include "data/FileSystem.h"
#include "document/SettingsFiles.h"
#include "editing/ActionCommands.h"
#include "editing/DayCopy.h"
#include "editing/MessageCommands.h"
#include "editing/Preview.h"
#include "editing/SelectedMessages.h"
#include "publish/CreateNews.h"
#include "publish/FilerArchiver.h"
#include "publish/PublishSummary.h"
#include "spelling/Dictionaries.h"
#include "widgets/Cp1252Input.h"
#include "widgets/DbGrid.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMenuBar>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>
#include <exception>
#include <filesystem>
#include <new>
#include <utility>

namespace qb {

TMainForm::TMainForm(NewsData& data, DocumentSettings& settings)
    : data_(data)
    , settings_(settings)
    , boxes_(this)
    , commands_(this)
    , filer_(std::make_unique<FilerArchiver>())
    , archiver_(filer_.get())
{
    try {
        build();
    } catch (...) {
        // No destructor runs for a window whose construction failed: its parts go in order here.
        tearDown();
        throw;
    }
}

TMainForm::TMainForm(NewsData& data)
    : data_(data)
    , ownSettings_(std::make_unique<DocumentSettings>(FileSystem::local()))
    , settings_(*ownSettings_)
    , boxes_(this)
    , commands_(this)
    , filer_(std::make_unique<FilerArchiver>())
    , archiver_(filer_.get())
{
    ownSettings_->open();
    insertDateBound_ = data_.bindInsertDateSource(*ownSettings_);
    try {
        build();
    } catch (...) {
        // No destructor runs for a window whose construction failed: its parts go in order here.
        tearDown();
        throw;
    }
}

void TMainForm::build()
{
    setObjectName("MainForm");
    setWindowTitle("Quillbox v1.5.6");
    setFont(QFont("Liberation Sans", 8));
    createCommands();
    messageCommands_ = std::make_unique<MessageCommands>(data_, boxes_);
    selectedMessages_ = std::make_unique<SelectedMessages>(data_, boxes_);

    // The preview hub binds itself to MessTable and follows it from the message it stands on.
    previewPanel_ = new PreviewPanel(this);
    connect(previewPanel_, &PreviewPanel::nextPageClicked, this, [this] { Label2Click(); });
    preview_ = std::make_unique<MessagePreview>(data_, *previewPanel_);
    preview_->MessTableAfterScroll(data_.MessTable);

    buildWindow();
    previewRun_ = std::make_unique<LocalPreviewRun>(data_, boxes_, previewPanel_->gauge(), this, settings_);
    resize(989, 720);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    createDialogs();
}

TMainForm::~TMainForm()
{
    tearDown();
}

void TMainForm::tearDown()
{
    // What watches the tables, or another part, goes before what it watches; the tables stay, and
    // the bindings of the insert date and the action dialog end with their owners.
    actionCommands_.reset();
    delete std::exchange(spelling_, nullptr);
    delete std::exchange(finder_, nullptr);
    delete std::exchange(problems_, nullptr);
    preview_.reset();
    previewRun_.reset();
    delete std::exchange(Form2, nullptr);
    delete std::exchange(messagePanel_, nullptr);
    delete std::exchange(actionPanel_, nullptr);
}

// ---- the commands ----

// Every command of the window, by the object name of its QAction: the command list, the menu items
// and the handlers that buttons run directly. Menus, tool buttons, grid keys and tests all run a
// command through its action, and every handler runs through run().
void TMainForm::createCommands()
{
    auto messages = [this](void (MessageCommands::*handler)()) {
        return [this, handler] { (messageCommands_.get()->*handler)(); };
    };
    // A selection of several rows is acted on as a whole, one row exactly as before.
    auto selected = [this](void (MessageCommands::*one)(),
                        void (SelectedMessages::*many)(const std::vector<std::int32_t>&),
                        bool keep) { return [this, one, many, keep] { onSelection(one, many, keep); }; };
    auto actions = [this](void (ActionCommands::*handler)()) {
        return [this, handler] { (actionCommands_.get()->*handler)(); };
    };
    const struct {
        const char* name;
        const char* caption;
        std::function<void()> handler;
    } commands[] = {
        // The command list.
        { "RemAction", "Remove Message",
            selected(&MessageCommands::MessRem, &SelectedMessages::Remove, false) },
        { "RemActAction", "Remove Action", actions(&ActionCommands::ActRem) },
        { "ActionMessUp", "UP", selected(&MessageCommands::MessUp, &SelectedMessages::MoveUp, true) },
        { "ActionMessDown", "DN", selected(&MessageCommands::MessDown, &SelectedMessages::MoveDown, true) },
        { "ActionActUo", "UP", actions(&ActionCommands::ActUp) },
        { "ActionActDown", "DN", actions(&ActionCommands::ActDown) },
        { "ActionInsE", "Ins. Economic Message", messages(&MessageCommands::InsE) },
        { "ActionInsC", "Ins. Zimbits Message", messages(&MessageCommands::InsC) },
        { "ActionCopy", "Copy Message", [this] { copySelection(); } },
        { "ActionInsH", "Ins. Hint Of The Day", messages(&MessageCommands::InsH) },
        // Run directly by the "Insert..." and "Edit..." buttons and a double click in the action grid.
        { "ActIns", "Insert...", actions(&ActionCommands::ActIns) },
        { "ActEdit", "Edit...", actions(&ActionCommands::ActEdit) },
        // The menu items of their own (the others show commands of the list).
        { "InspectNews1", "&Inspect News...", [this] { InspectNews1Click(); } },
        { "Save1", "&Save",
            [this] {
                if (workKeeper_)
                    workKeeper_->saveNow();
            } },
        { "RecoverSetAside1", "Recover Set-Aside Work...",
            [this] {
                if (workKeeper_)
                    workKeeper_->recoverSetAside();
            } },
        { "MoveToDay1", "Move to Day...", [this] { MoveToDay1Click(); } },
        { "CopyDays1", "Copy Days...", [this] { CopyDays1Click(); } },
        { "Exit1", "E&xit", [this] { Exit1Click(); } },
        // A widget holds an action once, so the second "Copy Message" item of the Actions menu is an
        // entry of its own for the same command.
        { "CopyMessage2", "Copy Message", [this] { commands_.trigger("ActionCopy"); } },
        { "Create1", "Create", [this] { Create(); } },
        { "Period1", "Period...", [this] { SetPeriod(); } },
        { "Folder1", "Folder...", [this] { SetOutFolder(); } },
        { "PreviewDatabase1", "Preview Database...", [this] { PreviewDatabase1Click(); } },
        { "Spelling1", "Spelling...", [this] { Spelling1Click(); } },
        { "UpdateSite1", "Make Local Preview", [this] { UpdateSite1Click(); } },
        { "UpdateSite2", "Update Site", nullptr }, // always disabled
        { "About1", "About", [this] { About1Click(); } },
        // The View menu: every problem of the period, and the month at a glance.
        { "ViewProblems", "&Problems",
            [this] { problems_->panelChosen(commands_["ViewProblems"]->isChecked()); } },
        { "ViewCalendar", "Month &Calendar", [this] { problems_->showCalendar(); } },
        { "NextProblem", "&Next Problem", [this] { problems_->goToNext(); } },
        { "PreviousProblem", "P&revious Problem", [this] { problems_->goToPrevious(); } },
        { "ViewMisspellings", "&Misspellings",
            [this] { problems_->showMisspellings(commands_["ViewMisspellings"]->isChecked()); } },
        { "NextMisspelling", "Ne&xt Misspelling",
            [this] {
                spelling_->finishChecking();
                problems_->goToNextMisspelling();
            } },
        { "HelpKey", "&Contents", [this] { showHelp(this, MainWindowHelp); } },
        { "KeyboardShortcuts1", "&Keyboard Shortcuts", [this] { keyboardShortcuts_->showKeys(); } },
        { "Undo1", "Undo", [this] { takeStep(false); } },
        { "Redo1", "Redo", [this] { takeStep(true); } },
        // Find and replace in the Edit menu, the filter in View; the find bar runs the rest.
        { "Find1", "Find...", [this] { finder_->showFind(); } },
        { "Replace1", "Replace...", [this] { finder_->showReplace(); } },
        { "FindNext1", "Find Next", [this] { finder_->findNext(); } },
        { "FindPrevious1", "Find Previous", [this] { finder_->findPrevious(); } },
        { "ReplaceOne1", "Replace", [this] { finder_->replaceOne(); } },
        { "ReplaceAll1", "Replace All", [this] { finder_->replaceAll(); } },
        { "Filter1", "Filter...", [this] { finder_->chooseFilter(); } },
        { "ClearFilter1", "Clear Filter", [this] { finder_->clearFilter(); } },
    };
    for (const auto& command : commands) {
        std::function<void()> handler;
        if (command.handler)
            handler = [this, run = command.handler] { this->run(run); };
        commands_.add(command.name, command.caption, std::move(handler));
    }
    commands_["UpdateSite2"]->setEnabled(false);
    commands_["HelpKey"]->setShortcut(Qt::Key_F1);
    addAction(commands_["HelpKey"]);
    commands_["ViewProblems"]->setCheckable(true);
    commands_["ViewMisspellings"]->setCheckable(true);
    commands_["ViewMisspellings"]->setChecked(true);
    commands_["NextProblem"]->setShortcut(Qt::Key_F8);
    commands_["PreviousProblem"]->setShortcut(Qt::SHIFT | Qt::Key_F8);
    // From anywhere in the window, the grids and their cell editors included.
    addAction(commands_["NextProblem"]);
    addAction(commands_["PreviousProblem"]);
    assignCommandKeys(commands_, this);
    // A cell editor takes these keys first, for its own typing.
    commands_["Undo1"]->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    commands_["Redo1"]->setShortcuts(
        { QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y) });
    for (const char* name : { "Undo1", "Redo1" }) {
        commands_[name]->setShortcutContext(Qt::WindowShortcut);
        addAction(commands_[name]);
    }
    data_.history.onChanged = [this] { showUndoSteps(); };
    showUndoSteps();
}

void TMainForm::showUndoSteps()
{
    const EditHistory& history = data_.history;
    QAction* undo = commands_["Undo1"];
    QAction* redo = commands_["Redo1"];
    undo->setText(
        history.canUndo() ? QString::fromStdString("Undo " + history.undoName()) : QStringLiteral("Undo"));
    redo->setText(
        history.canRedo() ? QString::fromStdString("Redo " + history.redoName()) : QStringLiteral("Redo"));
    undo->setEnabled(history.canUndo());
    redo->setEnabled(history.canRedo());
}

// Undo or redo of the last step; rows it cannot show (outside the period) are named in the status bar.
void TMainForm::takeStep(bool forwards)
{
    const StepOutcome outcome = forwards ? data_.history.redo() : data_.history.undo();
    if (outcome.outOfSight)
        statusBar()->showMessage(QString::fromStdString((forwards ? "Redone: " : "Undone: ") + outcome.name
                                     + " (its rows are outside the period)"),
            8000);
}

void TMainForm::onSelection(void (MessageCommands::*one)(),
    void (SelectedMessages::*many)(const std::vector<std::int32_t>&), bool keep)
{
    const std::vector<std::int32_t> keys = messagePanel_->selectedKeys();
    if (keys.size() < 2) {
        (messageCommands_.get()->*one)();
        return;
    }
    (selectedMessages_.get()->*many)(keys);
    messagePanel_->markRows(keep ? keys : std::vector<std::int32_t> {});
}

void TMainForm::copySelection()
{
    const std::vector<std::int32_t> keys = messagePanel_->selectedKeys();
    if (keys.size() < 2) {
        messageCommands_->CopyMessClick();
        return;
    }
    selectedMessages_->CopyToDay(keys, settings_.insertDate());
    messagePanel_->markRows({});
}

void TMainForm::MoveToDay1Click()
{
    const std::vector<std::int32_t> keys = messagePanel_->selectedKeys();
    if (keys.empty())
        return;
    const std::optional<double> day = moveToDay_->ask(settings_.insertDate(), keys.size());
    if (!day)
        return;
    selectedMessages_->MoveToDay(keys, *day);
    messagePanel_->markRows(keys);
}

void TMainForm::CopyDays1Click()
{
    const double from = std::floor(data_.PeriodFrom());
    // Onto the insert date, unless that lies in the week offered: a week copied onto itself would
    // only double it, so the week after is offered instead.
    const double insertDay = std::floor(settings_.insertDate());
    const double onto = insertDay >= from && insertDay <= from + 6 ? from + 7 : insertDay;
    const std::optional<CopyDaysDialog::Days> days = copyDays_->ask({ from, from + 6, onto });
    if (!days)
        return;
    CopyDays(data_, boxes_, planDayCopy(data_, days->from, days->to, days->onto));
    messagePanel_->markRows({});
}

// Dropped on a day of the month calendar: moved there, or copied with Ctrl held.
void TMainForm::messagesDropped(const std::vector<std::int32_t>& keys, double day, bool copy)
{
    run([&] {
        if (copy)
            selectedMessages_->CopyToDay(keys, day);
        else
            selectedMessages_->MoveToDay(keys, day);
        messagePanel_->markRows(copy ? std::vector<std::int32_t> {} : keys);
    });
}

void TMainForm::run(const std::function<void()>& handler)
{
    // What was typed in a grid is stored first; a refused edit stays on screen and the command waits.
    if (!messagePanel_->postPendingEdit() || !actionPanel_->postPendingEdit())
        return;
    try {
        handler();
    } catch (const Error& failure) {
        boxes_.error(failure.what());
    } catch (const std::bad_alloc&) {
        // Memory can run out on any input: told as what it is, no bug in the program.
        boxes_.error(OutOfMemoryText);
    } catch (const std::exception& bug) {
        // A bug reached the command's end: reported with where it was caught, and the editor told.
        reportUnexpectedException(bug, __FILE__, __LINE__);
        boxes_.error(bug.what());
    }
}

// ---- building ----

void TMainForm::buildWindow()
{
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    toolPanel_ = new ToolPanel(commands_, central);
    toolPanel_->showInsertDay(qDateFromValue(settings_.insertDate()));
    connect(toolPanel_, &ToolPanel::insertDayPicked, this, &TMainForm::insertDayPicked);
    layout->addWidget(toolPanel_);

    auto* splitter = new QSplitter(Qt::Vertical, central);
    splitter->setObjectName("Splitter1");
    splitter->setHandleWidth(3);
    splitter->setChildrenCollapsible(false);
    messagePanel_ = new MessagePanel(data_, commands_, boxes_, splitter);
    actionPanel_ = new ActionPanel(data_, commands_, boxes_, previewPanel_, splitter);
    splitter->addWidget(messagePanel_);
    splitter->addWidget(actionPanel_);
    problems_ = new ProblemsController(data_, *this, *messagePanel_, this);
    problems_->setPanelAction(commands_["ViewProblems"]);
    problems_->onMessagesDropped = [this](const std::vector<std::int32_t>& keys, double day, bool copy) {
        messagesDropped(keys, day, copy);
    };
    splitter->addWidget(problems_->panel());
    // The summary lists the first problems only; its button leads to the panel, which lists them all.
    // The keys go there after the keyboard has come home to the grid from the closed summary.
    publishGate_.setShowProblemsPanel([this] {
        problems_->panelChosen(true);
        QTimer::singleShot(0, problems_->panel(), &ProblemsPanel::focusList);
    });
    spelling_ = new SpellingController(data_, *problems_, boxes_, this);
    connect(messagePanel_->messageGrid(), &DbGrid::cellEditorOpened, spelling_,
        [this](Cp1252LineEdit* editor) { spelling_->attach(editor); });
    spelling_->load();
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({ 286, 720 - 43 - 286 });
    layout->addWidget(splitter, 1);
    setCentralWidget(central);
    boxes_.setMessageGrid(messagePanel_->grid());

    buildStatusBar();
    finder_ = new FindController(
        data_, *this, *messagePanel_, boxes_, commands_,
        [this](std::int32_t key) { return problems_->hasProblem(key); }, statusBar(), this);
    buildMenus();
    keyboardHome_ = new KeyboardHome(this, menuBar(), messagePanel_->grid());
    auto* typing = new QLabel(statusBar());
    typing->setObjectName("TypingStatus");
    auto* note = new QLabel(statusBar());
    note->setObjectName("InputNote");
    note->setStyleSheet("color: rgb(192, 0, 0);");
    statusBar()->addWidget(typing);
    statusBar()->addWidget(note, 1);
    problems_->followTyping(*preview_, typing, note);
}

void TMainForm::buildStatusBar()
{
    QStatusBar* bar = statusBar();
    bar->setObjectName("StatusBar1");
    bar->setSizeGripEnabled(false);
    const int widths[3] = { 300, 200, 50 };
    for (int i = 0; i < 3; ++i) {
        StatusPanel[i] = new QLabel(bar);
        StatusPanel[i]->setObjectName(QString("StatusPanel%1").arg(i));
        StatusPanel[i]->setFixedWidth(widths[i]);
        StatusPanel[i]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        bar->addWidget(StatusPanel[i]);
    }
    SavedPanel = new QLabel(bar);
    SavedPanel->setObjectName("SavedPanel");
    SavedPanel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    SavedPanel->setText("Not saved since the start");
    bar->addPermanentWidget(SavedPanel);
    NotePanel = new QLabel(bar);
    NotePanel->setObjectName("NotePanel");
    NotePanel->setMinimumWidth(50);
    NotePanel->hide();
    bar->addWidget(NotePanel, 1);
}

std::vector<std::string> TMainForm::passedOverSettings() const
{
    std::vector<std::string> notes;
    if (spelling_ && !spelling_->note().empty())
        notes.push_back(spelling_->note());
    return notes;
}

void TMainForm::showStartNotes(const std::vector<std::string>& notes)
{
    QStringList texts;
    for (const std::string& note : notes)
        texts << QString::fromStdString(note);
    // One line in the bar, cut by the label if need be; the whole of each note in its tip.
    NotePanel->setText(texts.join(QStringLiteral("; ")));
    NotePanel->setToolTip(texts.join(QStringLiteral("\n")));
    NotePanel->setVisible(!texts.isEmpty());
}

void TMainForm::buildMenus()
{
    QMenuBar* bar = menuBar();
    // A null item is a separator.
    auto menu
        = [this, bar](const char* name, const QString& title, std::initializer_list<const char*> items) {
              QMenu* menu = bar->addMenu(title);
              menu->setObjectName(name);
              for (const char* item : items) {
                  if (item)
                      menu->addAction(commands_[item]);
                  else
                      menu->addSeparator();
              }
          };
    menu("File1", "&File", { "Save1", "RecoverSetAside1", nullptr, "InspectNews1", nullptr, "Exit1" });
    menu("Edit1", "&Edit", { "Undo1", "Redo1", nullptr, "Find1", "Replace1", "FindNext1", "FindPrevious1" });
    menu("Options1", "&Options", { "Create1", "Period1", "Folder1", "PreviewDatabase1", "Spelling1" });
    menu("Actions1", "Ac&tions",
        { "ActionCopy", "ActionInsE", "ActionInsC", "CopyMessage2", "RemActAction", "RemAction", nullptr,
            "UpdateSite1", "UpdateSite2", nullptr, "MoveToDay1", "CopyDays1" });
    menu("View1", "&View",
        { "ViewProblems", "ViewMisspellings", "ViewCalendar", nullptr, "NextProblem", "PreviousProblem",
            "NextMisspelling", nullptr, "Filter1", "ClearFilter1" });
    menu("Help1", "&Help", { "HelpKey", "KeyboardShortcuts1", nullptr, "About1" });
}

// The dialogs in their order, after the tables are open.
void TMainForm::createDialogs()
{
    WorkFolderForm = new TWorkFolderForm(this, &boxes_, settings_); // reads "name"
    Form2 = new TForm2(data_, this);
    actionCommands_ = std::make_unique<ActionCommands>(data_, boxes_, *Form2);
    AboutBox = new TAboutBox(this);
    FilterForm = new TFilterForm(*this, this, settings_); // reads "range", sets the period
    newsReport_ = new NewsReportDialog(data_, this);
    keyboardShortcuts_ = new KeyboardShortcutsDialog(this);
    moveToDay_ = new MoveToDayDialog(this);
    copyDays_ = new CopyDaysDialog(
        [this](const CopyDaysDialog::Days& days) {
            return planDayCopy(data_, days.from, days.to, days.onto).description();
        },
        this);
    spellingForm_ = new SpellingDialog(this);
}

void TMainForm::setArchiver(Archiver* archiver)
{
    archiver_ = archiver ? archiver : filer_.get();
}

// ---- lifetime ----

void TMainForm::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    FormShow();
    keyboardHome_->goHome();
}

void TMainForm::FormShow()
{
    const double today = valueFromQDate(QDate::currentDate());
    StatusPanel[1]->setText("Now OvDay is " + QString::number(ovDayNumber(today)));
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    if (!exitRequested_) {
        FormClose();
        // The run ends here as File, Exit ends it: a check the renumbering set off would only be
        // waited for on the way out.
        QCoreApplication::exit(0);
    }
    event->accept();
}

void TMainForm::FormClose()
{
    PostPendingEdits();
    run([this] { data_.RenumberStartPK(); });
}

void TMainForm::Exit1Click()
{
    // Ends the event loop without closing the window, so FormClose does not run.
    exitRequested_ = true;
    QCoreApplication::exit(0);
}

void TMainForm::PostPendingEdits()
{
    // A new row that cannot be stored has been reported; dropping it lets the tables be saved.
    if (!messagePanel_->postPendingEdit())
        data_.MessTable.cancel();
    if (!actionPanel_->postPendingEdit())
        data_.ActionTable.cancel();
}

void TMainForm::Label2Click()
{
    run([this] { preview_->Label2Click(); });
}

// ---- insert date and period ----

void TMainForm::setInsertDateValue(double value)
{
    settings_.setInsertDate(value);
    toolPanel_->showInsertDay(qDateFromValue(value));
}

// The editor picked a day: it takes the picker's time of day along, then "range" is written.
void TMainForm::insertDayPicked(const QDate& day)
{
    const double insertDate = settings_.insertDate();
    settings_.setInsertDate(valueFromQDate(day) + (insertDate - std::floor(insertDate)));
    DateTimePickerChange();
}

void TMainForm::DateTimePickerChange()
{
    settings_.saveRange(data_.PeriodFrom(), data_.PeriodTo());
}

void TMainForm::ShowPeriod()
{
    StatusPanel[0]->setText(QString::fromStdString(periodText(data_.PeriodFrom(), data_.PeriodTo())));
}

// ---- commands of the dialogs ----

void TMainForm::SetPeriod()
{
    FilterForm->exec(); // hiding sets the period, which re-filters the grid
    ShowPeriod();
}

void TMainForm::setWorkKeeper(WorkKeeper* keeper)
{
    workKeeper_ = keeper;
}

void TMainForm::showSaved(std::time_t when)
{
    SavedPanel->setText(QString::fromStdString("Saved " + localTimeText(when, ShownTimeFormat)));
}

void TMainForm::InspectNews1Click()
{
    newsReport_->offerTheWorkingFoldersNews();
    newsReport_->exec();
}

void TMainForm::SetOutFolder()
{
    WorkFolderForm->exec();
    // One level only, and a folder that cannot be made is left for packing to report.
    const std::filesystem::path folder = WorkFolderForm->outputSettings().folder;
    if (!folder.empty()) {
        try {
            FileSystem::local().createFolder(folder);
        } catch (const FileError&) {
        }
    }
}

// Before a publishing command writes anything: the summary, answered with the boxes' script in tests.
bool TMainForm::mayPublish(PublishSummary summary)
{
    PostPendingEdits();
    spelling_->finishChecking();
    addMisspellings(summary, problems_->misspellings());
    if (const std::optional<std::string> filter = finder_->filterDescription())
        summary.facts.push_back("The grid shows a filter (" + *filter + "); the whole period is published.");
    return publishGate_.mayPublish(summary, this, boxes_.isScripted());
}

void TMainForm::Create()
{
    const OutputSettings output = WorkFolderForm->outputSettings();
    if (!mayPublish(createSummary(data_, output, FileSystem::local().root())))
        return;
    CreateNews create(data_, boxes_, FileSystem::local(), *archiver_);
    create.Create(output, FileSystem::local().root(), this);
}

void TMainForm::UpdateSite1Click()
{
    if (previewRun_->isRunning())
        return;
    const PreviewSettings settings = previewRun_->previewForm()->previewSettings();
    const ExistingRows existing = countExistingRows(settings, data_.PeriodFrom(), data_.PeriodTo());
    if (!mayPublish(localPreviewSummary(data_, settings, existing)))
        return;
    previewRun_->UpdateSite1Click();
}

void TMainForm::PreviewDatabase1Click()
{
    previewRun_->openSettingsDialog();
}

void TMainForm::Spelling1Click()
{
    const auto language = spellingForm_->choose(spelling_->language(), installedLanguages());
    if (!language)
        return;
    spelling_->setLanguage(*language);
    // A dictionary that cannot be loaded is said at once, not at the next start.
    if (!spelling_->note().empty())
        boxes_.error(spelling_->note());
}

void TMainForm::About1Click()
{
    AboutBox->exec();
}

void TMainForm::setBusy(bool busy)
{
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

} // namespace qb
