#include "app/StartUp.h"

#include "app/EndSignals.h"
#include "app/SetAsideDialog.h"
#include "app/TMainForm.h"
#include "app/TSplash_Form.h"
#include "app/TypingJournal.h"
#include "app/WindowLayout.h"
#include "cli/CommandLine.h"
#include "data/FolderLock.h"
#include "data/ReadProgress.h"
#include "data/Table.h"
#include "data/TableFile.h"
#include "data/TableSaving.h"
#include "document/RunJournal.h"
#include "widgets/DbGrid.h"
#include "widgets/MessageBoxes.h"

#include <QApplication>
#include <QIcon>
#include <QSettings>

#include <cstdlib>
#include <exception>
#include <future>
#include <iostream>
#include <map>

// The pictures live in a static library, whose resources the linker keeps only when asked for.
static void registerPictures()
{
    Q_INIT_RESOURCE(pictures);
}

namespace qb {

void loadPictures()
{
    static const bool loaded = (registerPictures(), true);
    (void)loaded;
}

std::optional<std::string> missingDisplay()
{
    const auto set = [](const char* name) {
        const char* value = std::getenv(name);
        return value && *value;
    };
    if (set("DISPLAY") || set("WAYLAND_DISPLAY") || set("QT_QPA_PLATFORM"))
        return std::nullopt;
    return "Quillbox needs a graphical display (set DISPLAY, or run it under xvfb-run)";
}

namespace {

// Reads the table files through `disk`, the splash saying which file and how far when it takes long.
ReadProgressFileSystem loadShownOnSplash(LocalFileSystem& disk, TSplash_Form& splash)
{
    const auto sizeOf = [&disk](const std::filesystem::path& path) -> std::uint64_t {
        std::error_code error;
        const auto size = std::filesystem::file_size(disk.resolve(path), error);
        return error ? 0 : size;
    };
    const auto report = [&splash](const std::filesystem::path& path, std::uint64_t read, std::uint64_t size) {
        splash.showLoading(QString::fromStdString(path.filename().string()),
            size == 0 ? 0.0 : static_cast<double>(read) / static_cast<double>(size));
    };
    return ReadProgressFileSystem(disk, sizeOf, report);
}

} // namespace

// The journal's fingerprints of the table files, each taken on a thread of its own while the file
// loads: hashing them after the load would delay the window.
class FingerprintsAhead {
public:
    void begin(const std::string& file)
    {
        if (file.empty() || pending_.count(file) != 0)
            return;
        pending_.emplace(file, std::async(std::launch::async, [file] {
            return fingerprintOf(FileSystem::local(), file);
        }).share());
    }
    // Waits for the file's fingerprint; none when it was not taken. Throws what taking it threw.
    std::optional<FileFingerprint> wait(const std::string& file) const
    {
        const auto found = pending_.find(file);
        if (found == pending_.end())
            return std::nullopt;
        return found->second.get();
    }

private:
    std::map<std::string, std::shared_future<FileFingerprint>> pending_;
};

StartUp::StartUp(EditorUi& ui)
    : ui_(ui)
    , fingerprints_(std::make_unique<FingerprintsAhead>())
{
}

StartUp::~StartUp() = default;

bool StartUp::start()
{
    splash_ = std::make_unique<TSplash_Form>();
    splash_->showAndPaint();
    // ParamTable and AllParamTable both load PARAML.CSV: its notes are told once.
    std::map<std::string, LoadNotes> notes;
    try {
        // The window opens the tables, then creates the dialogs in their order.
        ReadProgressFileSystem files = loadShownOnSplash(FileSystem::local(), *splash_);
        main_ = std::make_unique<TMainForm>([this, &files, &notes](Table& table) {
            fingerprints_->begin(table.persistence.PersistentFile);
            LoadNotes loaded;
            LoadPersistent(table, files, &loaded);
            notes.emplace(table.persistence.PersistentFile, loaded);
        });
    } catch (const std::exception& error) {
        // The tables read so far hold part of their files at most: none of them is written back.
        main_.reset();
        splash_->hide();
        ui_.error(std::string("Quillbox cannot start.\n\n") + error.what());
        return false;
    }
    splash_->hide();
    splash_->close();
    std::vector<std::string> told;
    for (const auto& [file, loaded] : notes)
        if (std::string text = describeLoadNotes(file, loaded); !text.empty())
            told.push_back(std::move(text));
    for (std::string& passedOver : main_->passedOverSettings())
        told.push_back(std::move(passedOver));
    main_->showStartNotes(told);
    const std::string warning = workingFolderWarning(FileSystem::local().root(), defaultRecoveryFolders());
    if (!warning.empty())
        ui_.error(warning);
    beginJournal();
    return true;
}

// What an earlier run left unsaved is recovered before the editor goes on.
void StartUp::beginJournal()
{
    LocalFileSystem& working = FileSystem::local();
    journal_ = std::make_unique<RunJournal>(main_->newsData(), working,
        firstWritableFolder(defaultRecoveryFolders()), realFolderOf(working.root()));
    journal_->searchAlso(defaultRecoveryFolders());
    MessageBoxes& boxes = main_->messageBoxes();
    RunJournal::Questions questions;
    questions.choose
        = [&boxes](const std::string& text, const std::string& first, const std::string& second) {
              return boxes.choose("Quillbox", text, first, second);
          };
    questions.tell = [&boxes](const std::string& text) { boxes.error(text); };
    journal_->begin(questions, [this, &working](const std::string& file) {
        const auto taken = fingerprints_->wait(file);
        return taken ? *taken : fingerprintOf(working, file);
    });
    main_->setWorkKeeper(this);
    typing_ = std::make_unique<TypingJournal>(main_->newsData(), [this] { return journal_->journal(); });
    for (DbGrid* grid : main_->findChildren<DbGrid*>())
        if (!grid->isReadOnly())
            typing_->watch(grid);
}

void StartUp::keepTyping()
{
    if (typing_)
        typing_->writeNow();
}

void StartUp::saveNow()
{
    if (!main_)
        return;
    main_->PostPendingEdits();
    NewsData& data = main_->newsData();
    FileSystem& files = journal_ ? journal_->savingFiles() : FileSystem::local();
    const auto failures = saveAllTables(data, files, defaultRecoveryFolders());
    // The end of the run saves again whatever is changed after this.
    for (Table* table : data.openingOrder())
        table->persistentSaved = false;
    if (!failures.empty()) {
        main_->messageBoxes().error("Some tables could not be saved; the journal keeps their changes.\n\n"
            + describeSaveFailures(failures));
        return;
    }
    if (journal_)
        journal_->restartFromSaved();
    main_->showSaved(FileSystem::local().now());
}

void StartUp::recoverSetAside()
{
    if (!main_ || !journal_)
        return;
    MessageBoxes& boxes = main_->messageBoxes();
    auto journals = journal_->setAsideJournals();
    if (journals.empty()) {
        boxes.information("No work of this folder was set aside.");
        return;
    }
    SetAsideDialog dialog(std::move(journals), main_.get());
    if (boxes.isScripted())
        dialog.accept(); // a scripted run takes the newest
    else if (dialog.exec() != QDialog::Accepted)
        return;
    if (const auto chosen = dialog.chosen())
        boxes.information(journal_->replaySetAside(*chosen));
}

std::string workingFolderWarning(
    const std::filesystem::path& folder, const std::vector<std::filesystem::path>& recoveryFolders)
{
    const std::string problem = folderWriteProblem(folder);
    if (problem.empty())
        return {};
    std::string text = "The working folder " + folder.string() + " cannot be written (" + problem
        + "), so the tables cannot be saved there at the end of the run.\n\n";
    std::string passedOver;
    for (const std::filesystem::path& recovery : recoveryFolders) {
        const std::string reason = folderWriteProblem(recovery);
        if (reason.empty())
            return text + "Their rows will be saved to " + recovery.string() + " instead.";
        passedOver += "\n" + recovery.string() + ": " + reason;
    }
    return text + "No folder for a copy can be written either, so the changes of this run would be lost:"
        + passedOver;
}

void StartUp::finish(const std::filesystem::path& recoveryFolder)
{
    finish(std::vector<std::filesystem::path> { recoveryFolder });
}

void StartUp::finish(const std::vector<std::filesystem::path>& recoveryFolders)
{
    if (!main_)
        return;
    main_->PostPendingEdits();
    FileSystem& files = journal_ ? journal_->savingFiles() : FileSystem::local();
    const auto failures = saveAllTables(main_->newsData(), files, recoveryFolders);
    if (journal_)
        journal_->ended(failures.empty());
    if (!failures.empty())
        ui_.error("Some tables could not be saved.\n\n" + describeSaveFailures(failures));
}

int runQuillbox(QApplication& app)
{
    MessageBoxes boxes;
    return runQuillbox(app, boxes);
}

int runQuillbox(QApplication& app, EditorUi& ui)
{
    app.setApplicationName("Quillbox 1.5.6");
    // Liberation Sans stands in for MS Sans Serif, menus and dialogs included.
    app.setFont(QFont("Liberation Sans", 8));
    loadPictures();
    // Before anything of the folder is read: a second program there would overwrite the first's work.
    std::string refusal;
    const auto lock = FolderLock::take(FileSystem::local().root(), refusal);
    if (!lock) {
        std::cerr << refusal << '\n';
        // Started from a desktop menu nobody reads the terminal; without a screen nobody reads a box.
        if (QGuiApplication::platformName() != QLatin1String("offscreen"))
            ui.error(refusal);
        return 3;
    }
    StartUp run(ui);
    if (!run.start())
        return 1;
    // A logout, a shutdown, a closed terminal or Ctrl+C end the run as File, Exit does.
    TMainForm* main = run.mainForm();
    EndSignals endSignals([main, &run](int) {
        run.keepTyping();
        main->Exit1Click();
    });
#ifndef QT_NO_SESSIONMANAGER
    QObject::connect(&app, &QGuiApplication::commitDataRequest, main, [main] { main->Exit1Click(); });
#endif
    // Per user, in the desktop's configuration folder ($XDG_CONFIG_HOME/quillbox/window.ini).
    QSettings layoutSettings(QSettings::IniFormat, QSettings::UserScope, "quillbox", "window");
    WindowLayout layout(layoutSettings);
    if (layout.restore(*main))
        main->showMaximized();
    else
        main->show();
    app.exec();
    layout.save(*main);
    run.finish(defaultRecoveryFolders());
    return 0;
}

int runWindow(int argc, char* argv[], const std::filesystem::path& folder)
{
    if (const auto problem = missingDisplay()) {
        std::cerr << *problem << '\n';
        return ExitCannotRead;
    }
    // Every bare file name of the run is taken in the working folder; the process's current
    // folder stays where it was started.
    FileSystem::local().setRoot(folder);
    QApplication app(argc, argv);
    QApplication::setDesktopFileName(QStringLiteral("quillbox"));
    loadPictures();
    QIcon icon;
    for (const int size : { 16, 22, 24, 32, 48, 64, 128, 256 })
        icon.addFile(QStringLiteral(":/pictures/quillbox-%1.png").arg(size), QSize(size, size));
    QApplication::setWindowIcon(icon);
    return runQuillbox(app) == 0 ? ExitDone : ExitCannotRead;
}

} // namespace qb
