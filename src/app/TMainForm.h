#pragma once

// moc cannot parse the std concepts that the core headers pull in.
#ifndef Q_MOC_RUN
#include "app/PeriodHost.h"
#include "data/NewsData.h"
#include "editing/ActionCommands.h"
#include "editing/MessageCommands.h"
#include "editing/Preview.h"
#include "publish/CreateNews.h"
#endif
#include "widgets/MessageBoxes.h"

#include <QMainWindow>

#include <functional>
#include <memory>

class QAction;
class QDateEdit;
class QFrame;
class QLabel;
class QKeyEvent;
class QPainter;
class QPlainTextEdit;
class QSplitter;
class QStyleOptionViewItem;
class QModelIndex;

namespace qb {

class LocalPreviewRun;

class DbGrid;
class PieGauge;
class ShapedButton;
class TableModel;
class TAboutBox;
class TFilterForm;
class TWorkFolderForm;

// The main window: owner of the six tables, the period and the insert date, with the message and
// action grids, the tool buttons, the command list, the menus, the preview and the status bar.
class TMainForm : public QMainWindow,
                  public PeriodHost,
                  public PreviewView,
                  public InsertDateSource,
                  public BusyIndicator {
    Q_OBJECT
public:
    // Opens the six tables; `loadPersistent` reads each persistent table's file as it opens.
    explicit TMainForm(const Table::Handler& loadPersistent = {}, QWidget* parent = nullptr);
    ~TMainForm() override;

    NewsData data;
    MessageBoxes Boxes;

    // Tool panel.
    ShapedButton* IAeverButton1 = nullptr; // "CREATE"
    ShapedButton* IAeverButton2 = nullptr; // "Out folder..."
    ShapedButton* IAeverButton3 = nullptr; // "Period..."
    ShapedButton* IAeverButton13 = nullptr; // messages UP
    ShapedButton* IAeverButton14 = nullptr; // messages DN
    QDateEdit* DateTimePicker = nullptr;
    ShapedButton* IAeverButton4 = nullptr; // "Economic"
    ShapedButton* IAeverButton8 = nullptr; // "Zimbits"
    ShapedButton* IAeverButton9 = nullptr; // "Hint"
    ShapedButton* CopyMess = nullptr; // "Copy"
    ShapedButton* IAeverButton11 = nullptr; // "Remove" (message)
    // Action tool bar.
    ShapedButton* IAeverButton5 = nullptr; // actions UP
    ShapedButton* IAeverButton6 = nullptr; // actions DN
    ShapedButton* IAeverButton10 = nullptr; // "Insert..."
    ShapedButton* IAeverButton7 = nullptr; // "Edit..."
    ShapedButton* IAeverButton12 = nullptr; // "Remove" (action)

    DbGrid* MessGrid = nullptr;
    QSplitter* Splitter1 = nullptr;
    DbGrid* DBGrid2 = nullptr;
    TableModel* MessGridModel = nullptr;
    TableModel* ActionGridModel = nullptr;

    // Preview area.
    QLabel* Label3 = nullptr; // "Preview message"
    QFrame* Bevel5 = nullptr;
    QLabel* Label1 = nullptr; // "Orvania News"
    QPlainTextEdit* OvMemo = nullptr;
    QLabel* Label2 = nullptr; // "<Press Enter to turn over a page>"
    QLabel* Panel5 = nullptr; // covers the screen for a hint; its text is the panel's caption
    QLabel* Label5 = nullptr; // the hint strip
    PieGauge* SiteGauge = nullptr;
    QLabel* StatusPanel[3] = { nullptr, nullptr, nullptr };

    // The command list.
    QAction* RemAction = nullptr;
    QAction* RemActAction = nullptr;
    QAction* ActionMessUp = nullptr;
    QAction* ActionMessDown = nullptr;
    QAction* ActionActUo = nullptr;
    QAction* ActionActDown = nullptr;
    QAction* ActionInsE = nullptr;
    QAction* ActionInsC = nullptr;
    QAction* ActionCopy = nullptr;
    QAction* ActionInsH = nullptr;

    // The dialogs, created at start-up after this window and kept to the end of the run.
    TWorkFolderForm* WorkFolderForm = nullptr;
    TAboutBox* AboutBox = nullptr;
    TFilterForm* FilterForm = nullptr;
    // The action edit dialog; the action commands wait for it.
    void setActionDialog(ActionDialog* dialog);
    ActionDialog* actionDialog() const { return actionDialog_; }
    // What Create runs to pack the news; "filer.bat" in the working folder unless replaced.
    void setArchiver(Archiver* archiver) { archiver_ = archiver ? archiver : filer_.get(); }

    // Handlers of the window.
    void FormShow();
    void FormClose();
    void Exit1Click();
    bool MessGridKeyDown(QKeyEvent* event);
    bool DBGrid2KeyDown(QKeyEvent* event);
    bool MessGridDrawColumnCell(
        QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index);
    void IAeverButton1MouseEnter(ShapedButton* sender);
    void IAeverButton1MouseExit(ShapedButton* sender);
    void IAeverButton13MouseEnter(ShapedButton* sender);
    void IAeverButton13MouseExit(ShapedButton* sender);
    void Label2Click();
    void About1Click();

    // Commands of the other windows and of publishing.
    void Create();
    void SetPeriod();
    void SetOutFolder();
    void UpdateSite1Click();
    // Options, "Preview Database...": where "Make Local Preview" writes.
    void PreviewDatabase1Click();
    LocalPreviewRun* previewRun() const { return previewRun_.get(); }

    // Stores what was typed into the grids and not yet posted; run before the tables are saved.
    void PostPendingEdits();
    // True once File, "E&xit" has ended the run.
    bool exitRequested() const { return exitRequested_; }

    // PeriodHost
    NewsData& newsData() override { return data; }
    double insertDateValue() const override { return insertDate_; }
    void setInsertDateValue(double value) override;
    void ShowPeriod() override;
    void DateTimePickerChange() override;

    // InsertDateSource
    double insertDate() const override { return insertDate_; }

    // PreviewView
    void setMemoLines(const std::vector<std::string>& lines) override;
    void showHintStrip(const HintStrip& strip) override;
    void setHintPanelVisible(bool visible) override;
    int hintPanelWidth() const override;

    // BusyIndicator
    void setBusy(bool busy) override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildToolPanel(QWidget* panel);
    QWidget* buildLowerArea();
    void buildActionBar(QWidget* bar);
    QWidget* buildPreviewArea();
    void buildStatusBar();
    void buildCommands();
    void buildMenus();
    void bindGrids();
    void bindHover();
    ShapedButton* toolButton(QWidget* parent, const char* name, const QString& caption, const QColor& color1,
        const char* picture = nullptr);
    ShapedButton* triangleButton(QWidget* parent, const char* name, bool down);
    QAction* command(const char* name, const QString& caption, std::function<void()> handler);
    // Runs a command handler; what it does not catch is shown in an error box and the program goes on.
    void run(const std::function<void()>& handler);
    void runActionCommand(void (ActionCommands::*handler)());
    void pickerEdited();

    std::unique_ptr<MessagePreview> preview_;
    std::unique_ptr<MessageCommands> messageCommands_;
    std::unique_ptr<ActionCommands> actionCommands_;
    ActionDialog* actionDialog_ = nullptr;
    std::unique_ptr<Archiver> filer_;
    std::unique_ptr<LocalPreviewRun> previewRun_;
    Archiver* archiver_ = nullptr;
    double insertDate_ = InitialInsertDate;
    bool settingPicker_ = false;
    bool exitRequested_ = false;
};

} // namespace qb
