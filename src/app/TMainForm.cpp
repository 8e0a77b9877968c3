#include "app/TMainForm.h"

#include "app/DateConversion.h"
#include "app/HelpViewer.h"
#include "app/LocalPreviewRun.h"
#include "app/SettingsFiles.h"
#include "app/TAboutBox.h"
#include "app/TFilterForm.h"
#include "app/TWorkFolderForm.h"
#include "data/FileSystem.h"
#include "publish/FilerArchiver.h"
#include "widgets/Cp1252.h"
#include "widgets/DbGrid.h"
#include "widgets/PieGauge.h"
#include "widgets/ShapedButton.h"
#include "widgets/TableModel.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QVBoxLayout>

#include <cmath>
#include <exception>
#include <filesystem>
#include <system_error>

namespace qb {

namespace {

const QColor Silver(192, 192, 192);
const QColor Grey(128, 128, 128);
const QColor Yellow(255, 255, 0);

QColor typeColour(int type)
{
    switch (type) {
    case EconomicMessage:
        return QColor(128, 0, 0);
    case ZimbitsMessage:
        return QColor(0, 128, 0);
    case HintOfTheDay:
        return QColor(0, 0, 255);
    default:
        return {};
    }
}

QFont pixelFont(const QString& family, int pixels, bool bold = false)
{
    QFont font(family);
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

void setColours(QWidget* widget, const QColor& text, const QColor& background)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Window, background);
    palette.setColor(QPalette::Base, background);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

QLabel* screenLine(QWidget* parent, const char* name, const QString& text, const QColor& colour, QRect place)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignCenter);
    label->setFont(pixelFont("Liberation Sans", 11, true));
    setColours(label, colour, Qt::black);
    label->setGeometry(place);
    return label;
}

std::vector<GridColumn> messageColumns()
{
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    return {
        { MessFields::DayFlag, ".", 7, left, false },
        { "Type", ".", 7, left, false },
        { MessFields::CalcOvDay, "OvDay", 38, Qt::AlignCenter, false },
        { MessFields::Date, "Date", 69, Qt::AlignCenter, false },
        { MessFields::Message, "Message", 806, left, true },
    };
}

std::vector<GridColumn> actionColumns()
{
    return {
        { ActionFields::LookAct, "Action", 384 },
        { ActionFields::DysplayParam, "Action Param", 507 },
    };
}

} // namespace

TMainForm::TMainForm(const Table::Handler& loadPersistent, QWidget* parent)
    : QMainWindow(parent)
    , Boxes(this)
    , filer_(std::make_unique<FilerArchiver>())
    , archiver_(filer_.get())
{
    setObjectName("MainForm");
    setWindowTitle("Quillbox v1.5.6");
    setFont(QFont("Liberation Sans", 8));
    data.setInsertDateSource(this);

    buildCommands();
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* toolPanel = new QFrame(central);
    toolPanel->setObjectName("Panel1");
    toolPanel->setFixedHeight(43);
    toolPanel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    layout->addWidget(toolPanel);

    Splitter1 = new QSplitter(Qt::Vertical, central);
    Splitter1->setObjectName("Splitter1");
    Splitter1->setHandleWidth(3);
    Splitter1->setChildrenCollapsible(false);
    MessGrid = new DbGrid(Splitter1);
    MessGrid->setObjectName("MessGrid");
    Splitter1->addWidget(MessGrid);
    Splitter1->addWidget(buildLowerArea());
    Splitter1->setStretchFactor(1, 1);
    Splitter1->setSizes({ 286, 720 - 43 - 286 });
    layout->addWidget(Splitter1, 1);
    setCentralWidget(central);

    buildToolPanel(toolPanel);
    buildStatusBar();
    buildMenus();
    bindHover();
    Boxes.setMessageGrid(MessGrid);
    messageCommands_ = std::make_unique<MessageCommands>(data, Boxes);

    // The preview hub binds itself to MessTable and follows it from its first move on,
    // so it exists before the tables open.
    preview_ = std::make_unique<MessagePreview>(data, *this);
    data.openAll(loadPersistent);
    bindGrids();
    previewRun_ = std::make_unique<LocalPreviewRun>(data, Boxes, SiteGauge, this);

    resize(989, 720);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

TMainForm::~TMainForm()
{
    data.setActionDialog(nullptr);
    // The models watch the tables' data sources, which go before the child widgets do.
    delete MessGridModel;
    delete ActionGridModel;
}

// ---- building ----

ShapedButton* TMainForm::toolButton(
    QWidget* parent, const char* name, const QString& caption, const QColor& color1, const char* picture)
{
    auto* button = new ShapedButton(caption, parent);
    button->setObjectName(name);
    button->setButtonColor1(color1);
    if (picture)
        button->setPicture(QPixmap(QString(":/pictures/") + picture));
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

ShapedButton* TMainForm::triangleButton(QWidget* parent, const char* name, bool down)
{
    auto* button = toolButton(parent, name, QString(), down ? QColor(0, 255, 128) : QColor(0, 242, 255));
    button->setButtonKind(ShapedButton::Polygon);
    button->setPeaksNumber(3);
    if (down)
        button->setButtonAngle(1800);
    button->setFixedSize(38, 36);
    return button;
}

void TMainForm::buildToolPanel(QWidget* panel)
{
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(4, 2, 4, 2);
    row->setSpacing(4);

    IAeverButton1 = toolButton(panel, "IAeverButton1", "CREATE", Qt::red);
    IAeverButton1->setButtonKind(ShapedButton::Polygon);
    IAeverButton1->setPeaksNumber(6);
    IAeverButton1->setCaptionBold(true);
    IAeverButton1->setFixedSize(78, 39);
    connect(IAeverButton1, &QAbstractButton::clicked, this, [this] { Create(); });

    IAeverButton2 = toolButton(panel, "IAeverButton2", "Out folder...", Qt::white, "out_folder.png");
    connect(IAeverButton2, &QAbstractButton::clicked, this, [this] { SetOutFolder(); });
    IAeverButton3 = toolButton(panel, "IAeverButton3", "Period...", Qt::white, "period.png");
    connect(IAeverButton3, &QAbstractButton::clicked, this, [this] { SetPeriod(); });

    IAeverButton13 = triangleButton(panel, "IAeverButton13", false);
    IAeverButton13->setCommand(ActionMessUp);
    IAeverButton14 = triangleButton(panel, "IAeverButton14", true);
    IAeverButton14->setCommand(ActionMessDown);

    DateTimePicker = new QDateEdit(panel);
    DateTimePicker->setObjectName("DateTimePicker");
    DateTimePicker->setToolTip("Insert date");
    DateTimePicker->setDisplayFormat("dd.MM.yyyy");
    DateTimePicker->setCalendarPopup(true);
    DateTimePicker->setMinimumDate(QDate(100, 1, 1));
    DateTimePicker->setFixedWidth(96);
    setInsertDateValue(InitialInsertDate);
    connect(DateTimePicker, &QDateEdit::dateChanged, this, [this] { pickerEdited(); });

    IAeverButton4 = toolButton(panel, "IAeverButton4", "Economic", QColor(255, 183, 183), "economic.png");
    IAeverButton4->setCaptionColor(QColor(128, 0, 0));
    IAeverButton4->setCommand(ActionInsE);
    IAeverButton8 = toolButton(panel, "IAeverButton8", "Zimbits", QColor(155, 255, 155), "zimbits.png");
    IAeverButton8->setCaptionColor(QColor(0, 128, 0));
    IAeverButton8->setCommand(ActionInsC);
    IAeverButton9 = toolButton(panel, "IAeverButton9", "Hint", QColor(147, 147, 255), "hint.png");
    IAeverButton9->setCaptionColor(QColor(0, 0, 128));
    connect(IAeverButton9, &QAbstractButton::clicked, this,
        [this] { run([this] { messageCommands_->InsH(); }); });
    CopyMess = toolButton(panel, "CopyMess", "Copy", QColor(255, 164, 255), "copy.png");
    CopyMess->setButtonKind(ShapedButton::RoundRect);
    CopyMess->setCaptionColor(QColor(128, 0, 128));
    CopyMess->setCommand(ActionCopy);
    IAeverButton11 = toolButton(panel, "IAeverButton11", "Remove", QColor(255, 32, 32), "remove.png");
    IAeverButton11->setCommand(RemAction);

    for (QWidget* control : std::initializer_list<QWidget*> { IAeverButton1, IAeverButton2, IAeverButton3,
             IAeverButton13, IAeverButton14, DateTimePicker, IAeverButton4, IAeverButton8, IAeverButton9,
             CopyMess, IAeverButton11 })
        row->addWidget(control, 0, Qt::AlignVCenter);
    row->addStretch(1);
}

QWidget* TMainForm::buildLowerArea()
{
    auto* lower = new QWidget;
    lower->setObjectName("Panel2");
    auto* column = new QVBoxLayout(lower);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* bar = new QFrame(lower);
    bar->setObjectName("Panel3");
    bar->setFixedHeight(36);
    bar->setFrameStyle(QFrame::Panel | QFrame::Raised);
    buildActionBar(bar);
    column->addWidget(bar);

    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    DBGrid2 = new DbGrid(lower);
    DBGrid2->setObjectName("DBGrid2");
    DBGrid2->setReadOnly(true);
    row->addWidget(DBGrid2, 1);
    row->addWidget(buildPreviewArea());
    column->addLayout(row, 1);
    return lower;
}

void TMainForm::buildActionBar(QWidget* bar)
{
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(4, 1, 4, 1);
    row->setSpacing(4);
    IAeverButton5 = triangleButton(bar, "IAeverButton5", false);
    IAeverButton5->setFixedSize(34, 32);
    IAeverButton5->setCommand(ActionActUo);
    IAeverButton6 = triangleButton(bar, "IAeverButton6", true);
    IAeverButton6->setFixedSize(34, 32);
    IAeverButton6->setCommand(ActionActDown);
    IAeverButton10 = toolButton(bar, "IAeverButton10", "Insert...", QColor(255, 128, 0), "insert.png");
    connect(IAeverButton10, &QAbstractButton::clicked, this,
        [this] { runActionCommand(&ActionCommands::ActIns); });
    IAeverButton7 = toolButton(bar, "IAeverButton7", "Edit...", Qt::yellow, "edit.png");
    connect(IAeverButton7, &QAbstractButton::clicked, this,
        [this] { runActionCommand(&ActionCommands::ActEdit); });
    IAeverButton12 = toolButton(bar, "IAeverButton12", "Remove", QColor(255, 128, 192), "remove_action.png");
    IAeverButton12->setCommand(RemActAction);
    for (QWidget* button : std::initializer_list<QWidget*> {
             IAeverButton5, IAeverButton6, IAeverButton10, IAeverButton7, IAeverButton12 })
        row->addWidget(button, 0, Qt::AlignVCenter);
    row->addStretch(1);
}

QWidget* TMainForm::buildPreviewArea()
{
    auto* area = new QWidget;
    area->setObjectName("Panel4");
    area->setFixedWidth(241);

    Label3 = new QLabel("Preview message", area);
    Label3->setObjectName("Label3");
    Label3->move(20, 8);
    Label3->adjustSize(); // sized to its caption, as the label was
    Bevel5 = new QFrame(area);
    Bevel5->setObjectName("Bevel5");
    Bevel5->setFrameStyle(QFrame::Box | QFrame::Sunken);
    Bevel5->setGeometry(18, 26, 203, 135);
    Label1 = screenLine(area, "Label1", "Orvania News", Silver, { 21, 30, 196, 13 });

    OvMemo = new QPlainTextEdit(area);
    OvMemo->setObjectName("OvMemo");
    OvMemo->setReadOnly(true);
    OvMemo->setFrameStyle(QFrame::NoFrame);
    OvMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    OvMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    OvMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    OvMemo->setFont(pixelFont("Liberation Sans", 11));
    OvMemo->document()->setDocumentMargin(1);
    setColours(OvMemo, Qt::black, QColor(153, 186, 150));
    OvMemo->setGeometry(21, 44, 196, 99);

    Label2 = screenLine(area, "Label2", "<Press Enter to turn over a page>", Grey, { 21, 144, 196, 13 });
    Label2->setCursor(Qt::PointingHandCursor);
    Label2->installEventFilter(this);

    Panel5 = new QLabel(area);
    Panel5->setObjectName("Panel5");
    Panel5->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel5->setAlignment(Qt::AlignCenter);
    Panel5->setFont(pixelFont("Liberation Sans", 12));
    Panel5->setAutoFillBackground(true);
    Panel5->setGeometry(14, 26, 213, 143);
    Panel5->hide();
    Label5 = new QLabel(Panel5);
    Label5->setObjectName("Label5");
    Label5->setAlignment(Qt::AlignCenter);
    Label5->setFont(pixelFont("Liberation Sans Narrow", 11));
    Label5->setAutoFillBackground(true);
    Label5->setGeometry(15, 86, 188, 19);

    SiteGauge = new PieGauge(area);
    SiteGauge->setObjectName("SiteGauge");
    SiteGauge->setForegroundColor(Qt::white);
    SiteGauge->setBackgroundColor(QColor(64, 0, 128));
    SiteGauge->setMaxValue(10);
    SiteGauge->setGeometry(52, 176, 137, 49);
    SiteGauge->hide();
    return area;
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
}

QAction* TMainForm::command(const char* name, const QString& caption, std::function<void()> handler)
{
    auto* action = new QAction(caption, this);
    action->setObjectName(name);
    connect(action, &QAction::triggered, this, [this, handler = std::move(handler)] { run(handler); });
    return action;
}

void TMainForm::buildCommands()
{
    auto messages = [this](void (MessageCommands::*handler)()) {
        return [this, handler] { (messageCommands_.get()->*handler)(); };
    };
    auto actions = [this](void (ActionCommands::*handler)()) {
        return [this, handler] { runActionCommand(handler); };
    };
    RemAction = command("RemAction", "Remove Message", messages(&MessageCommands::MessRem));
    RemActAction = command("RemActAction", "Remove Action", actions(&ActionCommands::ActRem));
    ActionMessUp = command("ActionMessUp", "UP", messages(&MessageCommands::MessUp));
    ActionMessDown = command("ActionMessDown", "DN", messages(&MessageCommands::MessDown));
    ActionActUo = command("ActionActUo", "UP", actions(&ActionCommands::ActUp));
    ActionActDown = command("ActionActDown", "DN", actions(&ActionCommands::ActDown));
    ActionInsE = command("ActionInsE", "Ins. Economic Message", messages(&MessageCommands::InsE));
    ActionInsC = command("ActionInsC", "Ins. Zimbits Message", messages(&MessageCommands::InsC));
    ActionCopy = command("ActionCopy", "Copy Message", messages(&MessageCommands::CopyMessClick));
    ActionInsH = command("ActionInsH", "Ins. Hint Of The Day", messages(&MessageCommands::InsH));
}

void TMainForm::buildMenus()
{
    QMenuBar* bar = menuBar();
    QMenu* file = bar->addMenu("&File");
    file->setObjectName("File1");
    file->addAction("E&xit", this, [this] { Exit1Click(); })->setObjectName("Exit1");

    QMenu* options = bar->addMenu("&Options");
    options->setObjectName("Options1");
    options->addAction("Create", this, [this] { Create(); })->setObjectName("Create1");
    options->addAction("Period...", this, [this] { SetPeriod(); })->setObjectName("Period1");
    options->addAction("Folder...", this, [this] { SetOutFolder(); })->setObjectName("Folder1");
    options->addAction("Preview Database...", this, [this] { PreviewDatabase1Click(); })
        ->setObjectName("PreviewDatabase1");

    QMenu* actions = bar->addMenu("Actions");
    actions->setObjectName("Actions1");
    actions->addAction(ActionCopy);
    actions->addAction(ActionInsE);
    actions->addAction(ActionInsC);
    // A widget holds an action once, so the second "Copy Message" item is its own entry for the same command.
    QAction* copyAgain = actions->addAction(ActionCopy->text(), ActionCopy, &QAction::trigger);
    copyAgain->setObjectName("CopyMessage2");
    actions->addAction(RemActAction);
    actions->addAction(RemAction);
    actions->addSeparator();
    actions->addAction("Make Local Preview", this, [this] { UpdateSite1Click(); })
        ->setObjectName("UpdateSite1");
    QAction* updateSite = actions->addAction("Update Site");
    updateSite->setObjectName("UpdateSite2");
    updateSite->setEnabled(false);

    auto* contextHelp = new QAction(this);
    contextHelp->setObjectName("HelpKey");
    contextHelp->setShortcut(Qt::Key_F1);
    connect(contextHelp, &QAction::triggered, this, [this] { showHelp(this, MainWindowHelp); });
    addAction(contextHelp);

    QMenu* help = bar->addMenu("Help");
    help->setObjectName("Help1");
    help->addAction("About", this, [this] { About1Click(); })->setObjectName("About1");
}

void TMainForm::bindGrids()
{
    auto report = [this](const std::string& text) { Boxes.error(text); };
    MessGridModel = new TableModel(data.MessSource, messageColumns(), this);
    MessGridModel->setErrorReporter(report);
    MessGrid->setTableModel(MessGridModel);
    MessGrid->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Fixed);
    MessGrid->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Fixed);
    MessGrid->setKeyDownHook([this](QKeyEvent* event) { return MessGridKeyDown(event); });
    MessGrid->setDrawCellHook(
        [this](QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) {
            return MessGridDrawColumnCell(painter, option, index);
        });

    ActionGridModel = new TableModel(data.ActionSource, actionColumns(), this);
    ActionGridModel->setErrorReporter(report);
    DBGrid2->setTableModel(ActionGridModel);
    DBGrid2->setKeyDownHook([this](QKeyEvent* event) { return DBGrid2KeyDown(event); });
    connect(DBGrid2, &QAbstractItemView::doubleClicked, this,
        [this] { runActionCommand(&ActionCommands::ActEdit); });
}

void TMainForm::bindHover()
{
    connect(IAeverButton1, &ShapedButton::mouseEntered, this, &TMainForm::IAeverButton1MouseEnter);
    connect(IAeverButton1, &ShapedButton::mouseExited, this, &TMainForm::IAeverButton1MouseExit);
    for (ShapedButton* button : findChildren<ShapedButton*>()) {
        if (button == IAeverButton1)
            continue;
        connect(button, &ShapedButton::mouseEntered, this, &TMainForm::IAeverButton13MouseEnter);
        connect(button, &ShapedButton::mouseExited, this, &TMainForm::IAeverButton13MouseExit);
    }
}

void TMainForm::setActionDialog(ActionDialog* dialog)
{
    actionDialog_ = dialog;
    data.setActionDialog(dialog);
    actionCommands_ = dialog ? std::make_unique<ActionCommands>(data, Boxes, *dialog) : nullptr;
}

// The action commands exist once the action edit dialog does.
void TMainForm::runActionCommand(void (ActionCommands::*handler)())
{
    if (actionCommands_)
        run([this, handler] { (actionCommands_.get()->*handler)(); });
}

void TMainForm::run(const std::function<void()>& handler)
{
    try {
        handler();
    } catch (const std::exception& error) {
        Boxes.error(error.what());
    }
}

// ---- lifetime ----

void TMainForm::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    FormShow();
}

void TMainForm::FormShow()
{
    const double today = valueFromQDate(QDate::currentDate());
    StatusPanel[1]->setText("Now OvDay is " + QString::number(ovDayNumber(today)));
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    if (!exitRequested_)
        FormClose();
    event->accept();
}

void TMainForm::FormClose()
{
    PostPendingEdits();
    run([this] { data.RenumberStartPK(); });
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
    if (!MessGrid->postPendingEdit())
        data.MessTable.cancel();
    if (!DBGrid2->postPendingEdit())
        data.ActionTable.cancel();
}

// ---- grids ----

bool TMainForm::MessGridKeyDown(QKeyEvent* event)
{
    if (!(event->modifiers() & Qt::ControlModifier))
        return false;
    switch (event->key()) {
    case Qt::Key_Delete:
        run([this] { messageCommands_->MessRem(); });
        return true;
    case Qt::Key_Up:
        run([this] { messageCommands_->MessUp(); });
        return true;
    case Qt::Key_Down:
        run([this] { messageCommands_->MessDown(); });
        return true;
    default:
        return false;
    }
}

bool TMainForm::DBGrid2KeyDown(QKeyEvent* event)
{
    if (!(event->modifiers() & Qt::ControlModifier))
        return false;
    switch (event->key()) {
    case Qt::Key_Delete:
        runActionCommand(&ActionCommands::ActRem);
        break;
    case Qt::Key_Up:
        runActionCommand(&ActionCommands::ActUp);
        break;
    case Qt::Key_Down:
        runActionCommand(&ActionCommands::ActDown);
        break;
    default:
        break;
    }
    return true;
}

bool TMainForm::MessGridDrawColumnCell(
    QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index)
{
    if (data.MessTable.isEmpty())
        return true;
    const int value = index.data(TableModel::FieldValueRole).toInt();
    switch (index.column()) {
    case 0:
        painter->fillRect(option.rect, value != 0 ? Silver : Grey);
        return true;
    case 1: {
        // An unknown type keeps the cell's own colour.
        const QColor colour = typeColour(value);
        painter->fillRect(option.rect, colour.isValid() ? colour : option.palette.color(QPalette::Base));
        return true;
    }
    default:
        return false;
    }
}

// ---- tool buttons ----

void TMainForm::IAeverButton1MouseEnter(ShapedButton* sender)
{
    sender->setButtonColor(Yellow);
    sender->setGradientKind(ShapedButton::gkCircular);
}

void TMainForm::IAeverButton1MouseExit(ShapedButton* sender)
{
    sender->setButtonColor(ShapedButton::systemFaceColor());
    sender->setGradientKind(ShapedButton::gkNone);
}

void TMainForm::IAeverButton13MouseEnter(ShapedButton* sender)
{
    sender->setGradientKind(ShapedButton::gkCircular);
}

void TMainForm::IAeverButton13MouseExit(ShapedButton* sender)
{
    sender->setGradientKind(ShapedButton::gkNone);
}

// ---- preview ----

bool TMainForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Label2 && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        Label2Click();
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void TMainForm::Label2Click()
{
    run([this] { preview_->Label2Click(); });
}

void TMainForm::setMemoLines(const std::vector<std::string>& lines)
{
    QStringList texts;
    for (const std::string& line : lines)
        texts << Cp1252::toQString(line);
    OvMemo->setPlainText(texts.join('\n'));
}

void TMainForm::showHintStrip(const HintStrip& strip)
{
    Panel5->setText(QString::fromStdString(strip.panelCaption));
    Label5->setText(Cp1252::toQString(strip.labelCaption));
    Label5->setGeometry(strip.left, Label5->y(), strip.width, Label5->height());
    QPalette palette = Label5->palette();
    palette.setColor(QPalette::Window, strip.red ? Qt::red : Qt::white);
    Label5->setPalette(palette);
}

void TMainForm::setHintPanelVisible(bool visible)
{
    Panel5->setVisible(visible);
}

int TMainForm::hintPanelWidth() const
{
    return Panel5->width();
}

// ---- insert date and period ----

void TMainForm::setInsertDateValue(double value)
{
    insertDate_ = value;
    settingPicker_ = true;
    DateTimePicker->setDate(qDateFromValue(value));
    settingPicker_ = false;
}

// The editor picked a day: it takes the picker's time of day along, then "range" is written.
void TMainForm::pickerEdited()
{
    if (settingPicker_)
        return;
    const double timeOfDay = insertDate_ - std::floor(insertDate_);
    insertDate_ = valueFromQDate(DateTimePicker->date()) + timeOfDay;
    DateTimePickerChange();
}

void TMainForm::DateTimePickerChange()
{
    writeRange("range", RangeValues { data.PeriodFrom(), data.PeriodTo(), insertDate_ });
}

void TMainForm::ShowPeriod()
{
    StatusPanel[0]->setText(QString::fromStdString(periodText(data.PeriodFrom(), data.PeriodTo())));
}

// ---- commands of the dialogs ----

void TMainForm::SetPeriod()
{
    if (!FilterForm)
        return;
    FilterForm->exec(); // hiding sets the period, which re-filters the grid
    ShowPeriod();
}

void TMainForm::SetOutFolder()
{
    if (!WorkFolderForm)
        return;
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

void TMainForm::Create()
{
    if (!WorkFolderForm)
        return;
    run([this] {
        CreateNews create(data, Boxes, FileSystem::local(), *archiver_);
        create.Create(WorkFolderForm->outputSettings(), FileSystem::local().root(), this);
    });
}

void TMainForm::UpdateSite1Click()
{
    run([this] { previewRun_->UpdateSite1Click(); });
}

void TMainForm::PreviewDatabase1Click()
{
    run([this] { previewRun_->openSettingsDialog(); });
}

void TMainForm::About1Click()
{
    if (AboutBox)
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
