#include "app/DialogManners.h"

#include "app/HelpViewer.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDialog>
#include <QKeyEvent>
#include <QLayout>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>

namespace qb {

namespace {

constexpr const char* HelpContextProperty = "quillboxHelpContext";
constexpr const char* MannersProperty = "quillboxDialogManners";

// A frame drawn around whichever control of a dialog has the keyboard focus, calendars included,
// whose own focus marks most styles make hard to see.
class FocusHalo : public QWidget {
public:
    explicit FocusHalo(QWidget* dialog)
        : QWidget(dialog)
    {
        setObjectName("FocusHalo");
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }

    void surround(QWidget* target)
    {
        target_ = target;
        const QRect area(target->mapTo(parentWidget(), QPoint(0, 0)), target->size());
        setGeometry(area.adjusted(-Margin, -Margin, Margin, Margin));
        raise();
        show();
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (!target_ || !target_->isVisible())
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(palette().color(QPalette::Highlight), Margin));
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 3, 3);
    }

private:
    static constexpr int Margin = 2;
    QPointer<QWidget> target_;
};

// The control the halo goes round: a calendar as a whole rather than its grid of days.
QWidget* focusTarget(QWidget* focused)
{
    for (QWidget* widget = focused; widget && !widget->isWindow(); widget = widget->parentWidget())
        if (auto* calendar = qobject_cast<QCalendarWidget*>(widget))
            return calendar;
    return focused;
}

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

// One filter for the whole program, so that no control inside a dialog can swallow F1 or Enter first;
// it also frames the focus and brings back a dialog a window manager minimised.
class MannersFilter : public QObject {
public:
    static void installOnce()
    {
        static MannersFilter* manners = nullptr;
        if (!manners && qApp) {
            manners = new MannersFilter(qApp);
            qApp->installEventFilter(manners);
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::WindowStateChange && watched->isWidgetType())
            undoMinimising(static_cast<QWidget*>(watched));
        if (event->type() == QEvent::FocusIn && watched->isWidgetType())
            showFocus(static_cast<QWidget*>(watched));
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

    // Some window managers offer to minimise any window and take its whole transient group with it,
    // which would leave an empty desktop behind a modal dialog: such a dialog comes straight back.
    static void undoMinimising(QWidget* widget)
    {
        auto* dialog = qobject_cast<QDialog*>(widget);
        if (!dialog || !dialog->isWindow() || !dialog->property(MannersProperty).toBool()
            || !dialog->isMinimized())
            return;
        QTimer::singleShot(0, dialog, [dialog] {
            if (QWidget* owner = dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr) {
                if (owner->isMinimized())
                    owner->setWindowState(owner->windowState() & ~Qt::WindowMinimized);
                owner->show();
            }
            dialog->setWindowState(dialog->windowState() & ~Qt::WindowMinimized);
            dialog->show();
            dialog->raise();
            dialog->activateWindow();
        });
    }

    static void showFocus(QWidget* focused)
    {
        auto* dialog = qobject_cast<QDialog*>(focused->window());
        if (!dialog || !dialog->property(MannersProperty).toBool() || focused == dialog)
            return;
        // FocusHalo has no meta-object of its own, so it is found by name, not by findChild's type.
        auto* halo = dynamic_cast<FocusHalo*>(
            dialog->findChild<QWidget*>(QStringLiteral("FocusHalo"), Qt::FindDirectChildrenOnly));
        if (!halo)
            halo = new FocusHalo(dialog);
        halo->surround(focusTarget(focused));
    }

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
    MannersFilter::installOnce();
    dialog->setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint
        | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // A dialog with a layout keeps the size its layout asks for; one placed by hand keeps the size it
    // was given. Fixing the size now, before the layout has run, would freeze a placeholder size.
    if (dialog->layout())
        dialog->layout()->setSizeConstraint(QLayout::SetFixedSize);
    else if (dialog->testAttribute(Qt::WA_Resized) && dialog->minimumSize() != dialog->maximumSize())
        dialog->setFixedSize(dialog->size());
    dialog->setProperty(MannersProperty, true);
    dialog->setProperty(HelpContextProperty, helpContext);
}

void setHelpContext(QWidget* window, int helpContext)
{
    MannersFilter::installOnce();
    window->setProperty(HelpContextProperty, helpContext);
}

} // namespace qb
