#include "app/TForm2.h"

#include "app/DialogManners.h"
#include "app/HelpViewer.h"
#include "data/NewsData.h"
#include "data/ScopeGuard.h"
#include "editing/ActionCommands.h"
#include "publish/ProblemCheck.h"
#include "widgets/Cp1252.h"

#include <QComboBox>
#include <QFrame>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

#include <QSignalBlocker>
#include <algorithm>
#include <functional>

#include <iterator>

namespace qb {

namespace {

constexpr int VisibleRows = 16;

template <typename Widget> Widget* place(Widget* widget, const char* name, const QRect& geometry)
{
    widget->setObjectName(name);
    widget->setGeometry(geometry);
    return widget;
}

// Widened where the font needs more room than the place gives, as a self-sizing label would be.
QLabel* label(QWidget* parent, const char* name, const QString& text, const QRect& geometry)
{
    auto* caption = place(new QLabel(text, parent), name, geometry);
    const int needed = caption->fontMetrics().horizontalAdvance(text);
    if (needed > geometry.width())
        caption->resize(needed, geometry.height());
    return caption;
}

// A borderless panel painted in the dialog's colour, so it hides whatever lies under it.
template <typename Panel = QFrame> Panel* blankPanel(QWidget* parent, const char* name, const QRect& geometry)
{
    auto* panel = place(new Panel(parent), name, geometry);
    panel->setFrameShape(QFrame::NoFrame);
    panel->setAutoFillBackground(true);
    return panel;
}

// A lookup box that says when its list opens, however it is opened (mouse, Alt+Down, F4).
class LookupBox : public QComboBox {
public:
    using QComboBox::QComboBox;
    std::function<void()> opened;

    void showPopup() override
    {
        QComboBox::showPopup();
        if (opened)
            opened();
    }
};

LookupBox* lookupBox(QWidget* parent, const char* name, const QRect& geometry)
{
    auto* box = place(new LookupBox(parent), name, geometry);
    box->setMaxVisibleItems(VisibleRows);
    return box;
}

QPushButton* button(QWidget* parent, const char* name, const QString& caption, const QRect& geometry)
{
    return place(new QPushButton(caption, parent), name, geometry);
}

// Whole numbers only, written plainly: no group separators, whatever the locale.
QIntValidator* wholeNumberValidator(QObject* parent)
{
    auto* validator = new QIntValidator(parent);
    QLocale plain = QLocale::c();
    plain.setNumberOptions(QLocale::RejectGroupSeparator);
    validator->setLocale(plain);
    return validator;
}

// Lists the view's rows by Name, each with its PK; selects `wanted`, else the view's current row when
// `orCurrent`, else nothing. The box reports nothing while it is filled.
void fillBox(QComboBox* box, const Table& view, const Value& wanted, bool orCurrent)
{
    const QSignalBlocker quiet(box);
    box->clear();
    const int keyField = view.fieldIndex(KeyField);
    const int nameField = view.fieldIndex(ActFields::Name);
    for (std::size_t position = 0; position < view.rowCount(); ++position) {
        if (!view.passesFilterAt(position))
            continue;
        box->addItem(Cp1252::toQString(asString(view.valueAt(position, nameField))),
            asInteger(view.valueAt(position, keyField)));
    }
    int selected = isNull(wanted) ? -1 : box->findData(asInteger(wanted));
    const Value current = view.value(KeyField);
    if (selected < 0 && orCurrent && !isNull(current))
        selected = box->findData(asInteger(current));
    box->setCurrentIndex(selected);
}

} // namespace

TForm2::TForm2(NewsData& data, QWidget* parent)
    : QDialog(parent)
    , data_(data)
    , bound_(data.bindActionDialog(*this))
{
    setObjectName("Form2");
    setWindowTitle(QStringLiteral("Actions Edit"));
    setFont(QFont("Liberation Sans", 8));
    setFixedSize(478, 147);
    buildControls();
    orderTabs();
    bindControls();
    giveDialogManners(this, ActionsEditHelp);
}

// Created bottom to top: each control is raised over the ones made before it.
void TForm2::buildControls()
{
    Label1 = label(this, "Label1", QStringLiteral("Action"), { 16, 8, 30, 13 });
    Bevel1 = place(new QFrame(this), "Bevel1", { 4, 8, 393, 133 });
    Bevel1->setFrameStyle(QFrame::Box | QFrame::Sunken);
    Label2 = label(this, "Label2", QStringLiteral("Param"), { 16, 56, 30, 13 });
    DBLookupComboBox2 = lookupBox(this, "DBLookupComboBox2", { 16, 72, 361, 21 });
    Panel2 = blankPanel(this, "Panel2", { 12, 56, 373, 45 });
    Button1 = button(this, "Button1", QStringLiteral("OK"), { 408, 8, 65, 25 });
    Button1->setDefault(true);
    Panel1 = blankPanel<QLabel>(this, "Panel1", { 16, 108, 361, 25 });
    Panel1->setText(QStringLiteral(" Val"));
    Panel1->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    Panel1->hide();
    DBEdit1 = place(new QLineEdit(Panel1), "DBEdit1", { 32, 2, 157, 21 });
    DBEdit1->setValidator(wholeNumberValidator(DBEdit1));
    ValNote = label(Panel1, "ValNote", QString(), { 194, 2, 166, 21 });
    ValNote->setStyleSheet("color: rgb(192, 0, 0);");
    DBLookupComboBox1 = lookupBox(this, "DBLookupComboBox1", { 16, 24, 361, 21 });
    Panel3 = blankPanel(this, "Panel3", { 12, 104, 375, 33 });
    Button2 = button(this, "Button2", QStringLiteral("Cancel"), { 408, 42, 65, 25 });
    Button2->setAutoDefault(false);
}

// The boxes in reading order, then OK, then Cancel; the panels take no focus, Panel1 passes it on to
// its edit.
void TForm2::orderTabs()
{
    QWidget* const chain[] = { DBLookupComboBox1, DBLookupComboBox2, DBEdit1, Button1, Button2 };
    for (std::size_t i = 1; i < std::size(chain); ++i)
        QWidget::setTabOrder(chain[i - 1], chain[i]);
}

void TForm2::bindControls()
{
    connect(DBLookupComboBox1, &QComboBox::activated, this, &TForm2::actionChosen);
    // Opening the list moves the catalogue to the action's entry, which resets the parameter as a
    // pick does, so closing it again with Esc gives the same as picking the same entry.
    static_cast<LookupBox*>(DBLookupComboBox1)->opened = [this] { actionListOpened(); };
    connect(DBLookupComboBox2, &QComboBox::activated, this, &TForm2::paramChosen);
    connect(Button1, &QPushButton::clicked, this, &TForm2::Button1Click);
    connect(DBEdit1, &QLineEdit::textChanged, this, &TForm2::showValNote);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
}

void TForm2::setPanels(bool panel1Visible, bool panel2Visible, bool panel3Visible)
{
    Panel1->setVisible(panel1Visible);
    Panel2->setVisible(panel2Visible);
    Panel3->setVisible(panel3Visible);
    showValNote();
    // A covered parameter box must not be reachable with the keyboard either.
    DBLookupComboBox2->setEnabled(!panel2Visible);
}

// The news file holds the value in a byte, or as a 16-bit price for group 8: say at once what it
// will get of a value it cannot hold.
void TForm2::showValNote()
{
    const std::int32_t group = data_.ActTable.asInteger(ActFields::NParamGroup);
    const auto number = ActionCommands::wholeNumber(DBEdit1->text().toStdString());
    std::optional<std::string> note;
    if (number)
        note = cutValueNote(*number, group == 8 ? 16 : 8);
    const QString text = note ? QString::fromStdString((group == 8 ? "the price " : "") + *note) : QString();
    // The dialog has a fixed size: what the device gets must stay visible, so the start goes first.
    QString shown = text;
    for (const QString& shorter : { QString::fromStdString(note.value_or(std::string())),
             text.mid(std::max<qsizetype>(0, text.indexOf(QStringLiteral("will be")))) })
        if (ValNote->fontMetrics().horizontalAdvance(shown) > ValNote->width())
            shown = shorter;
    ValNote->setText(shown);
    ValNote->setToolTip(text.isEmpty() ? QString() : QStringLiteral("The device's news file: ") + text);
}

bool TForm2::showModal(ActionDialogEvents& events)
{
    events_ = &events;
    // isOnScreen() holds exactly while the dialog runs, however exec() ends.
    const ScopeGuard onScreen = temporarily(onScreen_, true);
    FormShow();
    centreOnScreen();
    const bool confirmed = exec() == QDialog::Accepted;
    events_ = nullptr;
    return confirmed;
}

std::string TForm2::valueText() const
{
    return Cp1252::fromQString(DBEdit1->text()).value_or(DBEdit1->text().toStdString());
}

// Brings both boxes and the value in step with the action, without reporting anything as a choice.
void TForm2::FormShow()
{
    fillActionBox();
    fillParamBox();
    DBEdit1->setText(QString::number(data_.ActionTable.asInteger(ActionFields::Param)));
    DBLookupComboBox1->setFocus(Qt::OtherFocusReason);
}

void TForm2::Button1Click()
{
    if (!events_)
        return;
    DBLookupComboBox1->setFocus(Qt::OtherFocusReason);
    if (events_->Button1Click())
        accept();
}

void TForm2::centreOnScreen()
{
    const QScreen* screen = this->screen();
    if (!screen)
        return;
    QRect frame = frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
}

void TForm2::actionChosen(int index)
{
    if (!events_ || index < 0)
        return;
    if (!events_->chooseAction(DBLookupComboBox1->itemData(index).toInt()))
        fillActionBox();
    fillParamBox(); // the new entry's group, its first parameter selected
}

void TForm2::actionListOpened()
{
    const int index = DBLookupComboBox1->currentIndex();
    if (!events_ || index < 0)
        return;
    if (events_->chooseAction(DBLookupComboBox1->itemData(index).toInt()))
        fillParamBox();
}

void TForm2::paramChosen(int index)
{
    if (!events_ || index < 0)
        return;
    if (!events_->chooseParam(DBLookupComboBox2->itemData(index).toInt()))
        fillParamBox();
}

void TForm2::fillActionBox()
{
    fillBox(DBLookupComboBox1, data_.ActTable, data_.ActionTable.value(ActionFields::PKAct), false);
}

// A parameter not chosen yet shows the list's current entry, which OK would store.
void TForm2::fillParamBox()
{
    fillBox(DBLookupComboBox2, data_.ParamTable, data_.ActionTable.value(ActionFields::PKParam), true);
}

} // namespace qb
