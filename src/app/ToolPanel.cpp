/*
 * Lays out one row of command buttons and a date picker. Buttons come from toolButton() or
 * triangleButton() and are tied to a command either by a click connection or by setCommand(), then
 * given hover handlers. The picker reports a new date through insertDayPicked(), except while
 * showInsertDay() is setting it.
 */
#include "app/ToolPanel.h"

#include "app/CommandList.h"
#include "app/ToolButtons.h"
#include "widgets/ShapedButton.h"

#include <QDateEdit>
#include <QHBoxLayout>

namespace qb {

ToolPanel::ToolPanel(const CommandList& commands, QWidget* parent)
    : QFrame(parent)
{
    setObjectName("Panel1");
    setFixedHeight(43);
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 2, 4, 2);
    row->setSpacing(4);

    // The buttons with a caption of their own run their command on a click; the others are linked
    // to it and take its caption.
    auto runs = [&commands](ShapedButton* button, const char* command) {
        // Capturing the list by reference is enough, because runs is called only within this
        // constructor.
        return runOnClick(button, commands[command]);
    };

    ShapedButton* create = runs(toolButton(this, "IAeverButton1", "CREATE", Qt::red), "Create1");
    create->setButtonKind(ShapedButton::Polygon);
    create->setPeaksNumber(6);
    create->setCaptionBold(true);
    create->setFixedSize(78, 39);
    bindHover(create, true);

    ShapedButton* outFolder
        = runs(toolButton(this, "IAeverButton2", "Out folder...", Qt::white, "out_folder.png"), "Folder1");
    ShapedButton* period
        = runs(toolButton(this, "IAeverButton3", "Period...", Qt::white, "period.png"), "Period1");
    ShapedButton* up = triangleButton(this, "IAeverButton13", false);
    up->setCommand(commands["ActionMessUp"]);
    ShapedButton* down = triangleButton(this, "IAeverButton14", true);
    down->setCommand(commands["ActionMessDown"]);

    DateTimePicker = new QDateEdit(this);
    DateTimePicker->setObjectName("DateTimePicker");
    DateTimePicker->setToolTip("Insert date");
    DateTimePicker->setDisplayFormat("dd.MM.yyyy");
    DateTimePicker->setCalendarPopup(true);
    // QDateEdit would otherwise refuse days before 14 September 1752, its default minimum.
    DateTimePicker->setMinimumDate(QDate(100, 1, 1));
    DateTimePicker->setFixedWidth(96);
    // dateChanged also fires when the program sets the date, so showing_ is what tells the two
    // cases apart.
    connect(DateTimePicker, &QDateEdit::dateChanged, this, [this](const QDate& day) {
        if (!showing_)
            emit insertDayPicked(day);
    });

    ShapedButton* economic
        = toolButton(this, "IAeverButton4", "Economic", QColor(255, 183, 183), "economic.png");
    economic->setCaptionColor(QColor(128, 0, 0));
    economic->setCommand(commands["ActionInsE"]);
    ShapedButton* zimbits
        = toolButton(this, "IAeverButton8", "Zimbits", QColor(155, 255, 155), "zimbits.png");
    zimbits->setCaptionColor(QColor(0, 128, 0));
    zimbits->setCommand(commands["ActionInsC"]);
    // "Hint" runs the hint command without being linked to it.
    ShapedButton* hint
        = runs(toolButton(this, "IAeverButton9", "Hint", QColor(147, 147, 255), "hint.png"), "ActionInsH");
    hint->setCaptionColor(QColor(0, 0, 128));
    ShapedButton* copy = toolButton(this, "CopyMess", "Copy", QColor(255, 164, 255), "copy.png");
    copy->setButtonKind(ShapedButton::RoundRect);
    copy->setCaptionColor(QColor(128, 0, 128));
    copy->setCommand(commands["ActionCopy"]);
    ShapedButton* remove = toolButton(this, "IAeverButton11", "Remove", QColor(255, 32, 32), "remove.png");
    remove->setCommand(commands["RemAction"]);

    // CREATE is missing here because it already has its own pair of handlers; binding it again
    // would run both pairs.
    for (ShapedButton* button : { outFolder, period, up, down, economic, zimbits, hint, copy, remove })
        bindHover(button);
    // This order is the order on the panel, left to right. The list type is spelled out because
    // the pointers are of different widget classes.
    for (QWidget* control : std::initializer_list<QWidget*> {
             create, outFolder, period, up, down, DateTimePicker, economic, zimbits, hint, copy, remove })
        row->addWidget(control, 0, Qt::AlignVCenter);
    // Takes up the spare width, so the controls stay packed at the left.
    row->addStretch(1);
}

void ToolPanel::showInsertDay(const QDate& day)
{
    // setDate() emits dateChanged before it returns, so the flag has to be up only around this
    // call. When the day is already shown, no signal comes at all.
    showing_ = true;
    DateTimePicker->setDate(day);
    showing_ = false;
}

} // namespace qb
