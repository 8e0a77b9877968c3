#pragma once

#include "app/WorkKeeper.h"
#include "document/Document.h"
#include "ports/EditorUi.h"

#include <QObject>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QApplication;

namespace qb {

class TMainForm;
class TSplash_Form;
class TypingJournal;

// Makes the pictures of the windows available; runs once however often it is called.
void loadPictures();

// The text to print when no window system can be reached, or nullopt when one may be.
std::optional<std::string> missingDisplay();

// The windows of a run on a document, from the splash window to the saving of the tables.
class StartUp : public WorkKeeper {
public:
    // `ui` tells what went wrong at start-up and at the end of the run; `document` (locked
    // already) outlives the run's windows.
    StartUp(EditorUi& ui, Document& document);
    // The same on a document of the working folder (FileSystem::local()) of its own, not locked.
    explicit StartUp(EditorUi& ui);
    ~StartUp() override;
    StartUp(const StartUp&) = delete;
    StartUp& operator=(const StartUp&) = delete;

    // Shows the splash window while the document opens, then creates the windows on it in their
    // order. False (and told) when a table file cannot be read; nothing is written then.
    // Rows the files changed as they loaded and settings files passed over go into the status bar;
    // a working folder that cannot be written is told at once.
    bool start();
    TMainForm* mainForm() const { return main_.get(); }
    TSplash_Form* splash() const { return splash_.get(); }

    // Stores pending grid edits and saves every table; a table that could not be written is told,
    // with where its rows went instead: the first of `recoveryFolders` that takes them.
    void finish(const std::vector<std::filesystem::path>& recoveryFolders);
    void finish(const std::filesystem::path& recoveryFolder);

    // File, "Save": every table written now by the safe path, and the journal started afresh.
    void saveNow() override;
    // File, "Recover Set-Aside Work...".
    void recoverSetAside() override;
    // The text of an open cell editor into the journal now: the run is being ended by a signal.
    void keepTyping();

private:
    void beginJournal();
    EditorUi& ui_;
    std::unique_ptr<DocumentStore> ownStore_;
    std::unique_ptr<Document> ownDocument_;
    Document& document_;
    std::unique_ptr<TSplash_Form> splash_;
    std::unique_ptr<TMainForm> main_;
    std::unique_ptr<TypingJournal> typing_; // after the window whose grids it watches
};

// Start-up, the event loop and the end of the run; the process's exit code: 0, or 1 when the
// program could not start. `ui` tells what went wrong.
int runQuillbox(QApplication& app);
int runQuillbox(QApplication& app, EditorUi& ui);

// The window's whole run on `folder`, an existing folder, from the application object on; the
// process's exit code.
int runWindow(int argc, char* argv[], const std::filesystem::path& folder);

} // namespace qb
