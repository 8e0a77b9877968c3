#include "app/StartUp.h"

#include "app/EndSignals.h"
#include "app/SetAsideDialog.h"
#include "app/TMainForm.h"
#include "app/TSplash_Form.h"
#include "app/TypingJournal.h"
#include "app/WindowLayout.h"
#include "cli/CommandLine.h"
#include "data/Check.h"
#include "data/Error.h"
#include "data/Table.h"
#include "data/TableSaving.h"
#include "document/FolderStore.h"
#include "widgets/DbGrid.h"
#include "widgets/MessageBoxes.h"

#include <QApplication>
#include <QIcon>
#include <QSettings>

#include <cstdlib>
#include <exception>
#include <iostream>
#include <new>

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

StartUp::StartUp(EditorUi& ui, Document& document)
    : ui_(ui)
    , document_(document)
{
}

StartUp::StartUp(EditorUi& ui)
    : ui_(ui)
    , ownStore_(std::make_unique<FolderStore>(FileSystem::local()))
    , ownDocument_(std::make_unique<Document>(*ownStore_))
    , document_(*ownDocument_)
{
}

StartUp::~StartUp() = default;

bool StartUp::start()
{
    splash_ = std::make_unique<TSplash_Form>();
    splash_->showAndPaint();
    const auto cannotStart = [this](const char* why) {
        // The tables read so far hold part of their files at most: none of them is written back.
        main_.reset();
        splash_->hide();
        ui_.error(std::string("Quillbox cannot start.\n\n") + why);
        return false;
    };
    try {
        document_.open([this](const std::string& file, double fraction) {
            splash_->showLoading(QString::fromStdString(file), fraction);
        });
        // The window is made on the open document, then creates the dialogs in their order.
        main_ = std::make_unique<TMainForm>(document_.data(), document_.settings());
    } catch (const Error& failure) {
        return cannotStart(failure.what());
    } catch (const std::bad_alloc&) {
        return cannotStart(OutOfMemoryText); // memory runs out on any input: no bug
    } catch (const std::exception& bug) {
        reportUnexpectedException(bug, __FILE__, __LINE__); // a bug, and the editor told as before
        return cannotStart(bug.what());
    }
    splash_->hide();
    splash_->close();
    std::vector<std::string> told = document_.loadNotes();
    for (std::string& passedOver : document_.settingsNotes())
        told.push_back(std::move(passedOver));
    for (std::string& passedOver : main_->passedOverSettings())
        told.push_back(std::move(passedOver));
    main_->showStartNotes(told);
    const std::string warning = document_.writeWarning(defaultRecoveryFolders());
    if (!warning.empty())
        ui_.error(warning);
    beginJournal();
    return true;
}

// What an earlier run left unsaved is recovered before the editor goes on.
void StartUp::beginJournal()
{
    MessageBoxes& boxes = main_->messageBoxes();
    RunJournal::Questions questions;
    questions.choose
        = [&boxes](const std::string& text, const std::string& first, const std::string& second) {
              return boxes.choose("Quillbox", text, first, second);
          };
    questions.tell = [&boxes](const std::string& text) { boxes.error(text); };
    document_.beginJournal(questions, defaultRecoveryFolders());
    main_->setWorkKeeper(this);
    typing_ = std::make_unique<TypingJournal>(
        main_->newsData(), [this] { return document_.journal()->journal(); });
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
    const auto failures = document_.save(defaultRecoveryFolders());
    if (!failures.empty()) {
        main_->messageBoxes().error("Some tables could not be saved; the journal keeps their changes.\n\n"
            + describeSaveFailures(failures));
        return;
    }
    main_->showSaved(FileSystem::local().now());
}

void StartUp::recoverSetAside()
{
    RunJournal* journal = document_.journal();
    if (!main_ || !journal)
        return;
    MessageBoxes& boxes = main_->messageBoxes();
    auto journals = journal->setAsideJournals();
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
        boxes.information(journal->replaySetAside(*chosen));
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
    const auto failures = document_.finish(recoveryFolders);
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
    FolderStore folder(FileSystem::local());
    Document document(folder);
    std::string refusal;
    if (!document.lock(refusal)) {
        std::cerr << refusal << '\n';
        // Started from a desktop menu nobody reads the terminal; without a screen nobody reads a box.
        if (QGuiApplication::platformName() != QLatin1String("offscreen"))
            ui.error(refusal);
        return 3;
    }
    StartUp run(ui, document);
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
