#include "app/DialogManners.h"

#include "app/HelpViewer.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>

namespace qb {

namespace {

constexpr const char* HelpContextProperty = "quillboxHelpContext";
constexpr const char* MannersProperty = "quillboxDialogManners";

// Only the current window's focus shows a frame; the rest of each control keeps the style's look.
const char* const FocusFrame
    = "QCalendarWidget QAbstractItemView:focus { border: 2px solid palette(highlight); }"
      "QPushButton:focus { border: 2px solid palette(highlight); border-radius: 3px;"
      " padding: 3px 8px; background-color: palette(button); }"
      "QLineEdit:focus, QComboBox:focus { border: 2px solid palette(highlight); }";

// The window whose help F1 asks for: the nearest one up the parents that names a help page.
int helpContextOf(QWidget* widget)
{
    for (QWidget* window = widget ? widget->window() : nullptr; window;
         window = window->parentWidget() ? window->parentWidget()->window() : nullptr) {
        const QVariant context = window->property(HelpContextProperty);
        if (context.isValid())
            return context.toInt();
    }
    return MainWindowHelp;
}

QPushButton* defaultButton(QDialog* dialog)
{
    for (QPushButton* button : dialog->findChildren<QPushButton*>())
        if (button->isDefault() && button->isVisible() && button->isEnabled())
            return button;
    return nullptr;
}

// Widgets in which Enter is part of what is typed or chosen keep it.
bool keepsEnter(QWidget* focus)
{
    return qobject_cast<QPushButton*>(focus) || qobject_cast<QPlainTextEdit*>(focus)
        || qobject_cast<QTextEdit*>(focus);
}

// One filter for the whole program, so that no control inside a dialog can swallow F1 or Enter first.
class KeyboardManners : public QObject {
public:
    static void installOnce()
    {
        static KeyboardManners* manners = nullptr;
        if (!manners && qApp) {
            manners = new KeyboardManners(qApp);
            qApp->installEventFilter(manners);
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
            return false;
        auto* widget = static_cast<QWidget*>(watched);
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_F1 && key->modifiers() == Qt::NoModifier)
            return showHelpFor(widget);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier)
            return pressDefaultButton(widget);
        return false;
    }

private:
    using QObject::QObject;

    static bool showHelpFor(QWidget* widget)
    {
        // The main window's own F1 shortcut answers there; dialogs and the help window itself come here.
        QWidget* window = widget->window();
        if (!window->property(HelpContextProperty).isValid() && !window->property(MannersProperty).isValid())
            return false;
        showHelp(window, helpContextOf(window));
        return true;
    }

    static bool pressDefaultButton(QWidget* widget)
    {
        auto* dialog = qobject_cast<QDialog*>(widget->window());
        if (!dialog || !dialog->property(MannersProperty).toBool() || keepsEnter(widget))
            return false;
        QPushButton* button = defaultButton(dialog);
        if (!button)
            return false;
        button->click();
        return true;
    }
};

} // namespace

void giveDialogManners(QDialog* dialog, int helpContext)
{
    KeyboardManners::installOnce();
    dialog->setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint
        | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // A dialog laid out with a fixed-size constraint is already kept at its layout's size.
    const bool laidOutFixed = dialog->layout() && dialog->layout()->sizeConstraint() == QLayout::SetFixedSize;
    if (!laidOutFixed && dialog->minimumSize() != dialog->maximumSize())
        dialog->setFixedSize(dialog->size());
    dialog->setProperty(MannersProperty, true);
    dialog->setProperty(HelpContextProperty, helpContext);
    dialog->setStyleSheet(dialog->styleSheet() + QString::fromLatin1(FocusFrame));
}

void setHelpContext(QWidget* window, int helpContext)
{
    KeyboardManners::installOnce();
    window->setProperty(HelpContextProperty, helpContext);
}

} // namespace qb
