/*
 * Makes tool buttons and wires them to commands and hover effects. triangleButton() builds on
 * toolButton(), while runOnClick() and bindHover() add connections to a button that already
 * exists. The hover handlers come in pairs, the exit one switching off what the enter one switched
 * on.
 */
#include "app/ToolButtons.h"

#include "widgets/ShapedButton.h"

#include <QAction>
#include <QPixmap>

namespace qb {

ShapedButton* runOnClick(ShapedButton* button, QAction* command)
{
    QObject::connect(button, &QAbstractButton::clicked, command, &QAction::trigger);
    button->setToolTip(command->toolTip());
    // Keeps the tooltip in step with later changes of the command; with the button as context, the
    // connection ends when the button is deleted.
    QObject::connect(
        command, &QAction::changed, button, [button, command] { button->setToolTip(command->toolTip()); });
    return button;
}

ShapedButton* toolButton(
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

ShapedButton* triangleButton(QWidget* parent, const char* name, bool down)
{
    auto* button = toolButton(parent, name, QString(), down ? QColor(0, 255, 128) : QColor(0, 242, 255));
    button->setButtonKind(ShapedButton::Polygon);
    button->setPeaksNumber(3);
    // The angle counts tenths of a degree, so 1800 is half a turn.
    if (down)
        button->setButtonAngle(1800);
    button->setFixedSize(38, 36);
    return button;
}

void IAeverButton1MouseEnter(ShapedButton* sender)
{
    sender->setButtonColor(QColor(255, 255, 0));
    sender->setGradientKind(ShapedButton::gkCircular);
}

void IAeverButton1MouseExit(ShapedButton* sender)
{
    // Goes back to the system face colour, not to whatever colour the button had before the mouse
    // entered.
    sender->setButtonColor(ShapedButton::systemFaceColor());
    sender->setGradientKind(ShapedButton::gkNone);
}

void IAeverButton13MouseEnter(ShapedButton* sender)
{
    // The button colour is left alone, so leaving only has to drop the gradient.
    sender->setGradientKind(ShapedButton::gkCircular);
}

void IAeverButton13MouseExit(ShapedButton* sender)
{
    sender->setGradientKind(ShapedButton::gkNone);
}

void bindHover(ShapedButton* button, bool create)
{
    QObject::connect(button, &ShapedButton::mouseEntered, button,
        create ? &IAeverButton1MouseEnter : &IAeverButton13MouseEnter);
    QObject::connect(button, &ShapedButton::mouseExited, button,
        create ? &IAeverButton1MouseExit : &IAeverButton13MouseExit);
}

} // namespace qb
