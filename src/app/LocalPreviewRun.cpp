/*
 * Runs Make Local Preview and stands between it and the main window, as its progress view, its
 * password source and an application-wide event filter. UpdateSite1Click() installs the filter for
 * the length of the run and hands the form's settings to preview_. While processEvents() delivers
 * events, the filter swallows input for the main window; Esc and the Cancel button just set
 * cancelRequested_, which the run reads through cancelRequested().
 */
#include "app/LocalPreviewRun.h"

#include "app/TPreviewForm.h"
#include "data/ScopeGuard.h"
#include "widgets/PieGauge.h"

#include <QApplication>
#include <QEvent>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

namespace qb {

namespace {

constexpr int GaugeMaximum = 10;
constexpr int CancelButtonWidth = 75;
constexpr int CancelButtonHeight = 24;
constexpr int CancelButtonGap = 6;

bool isInputEvent(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::DragEnter:
    case QEvent::Drop:
        return true;
    default:
        return false;
    }
}

} // namespace

LocalPreviewRun::LocalPreviewRun(
    NewsData& data, EditorUi& ui, PieGauge* gauge, QWidget* window, DocumentSettings& settings)
    : preview_(data, ui, *this, this)
    , gauge_(gauge)
    , window_(window)
    , form_(new TPreviewForm(window, settings))
{
    // Beside the gauge, in whatever holds it, and shown with it.
    if (!gauge_ || !gauge_->parentWidget())
        return;
    cancelButton_ = new QPushButton(QStringLiteral("Cancel"), gauge_->parentWidget());
    cancelButton_->setObjectName("SiteGaugeCancel");
    cancelButton_->setToolTip(
        QStringLiteral("Stop Make Local Preview; the preview database stays as it was"));
    cancelButton_->hide();
    connect(cancelButton_, &QPushButton::clicked, this, [this] { cancelRequested_ = true; });
}

// The QPointer is null if the window has already deleted the form, so this neither deletes it
// twice nor leaks a form without a parent.
LocalPreviewRun::~LocalPreviewRun()
{
    // With a window, the form is the window's.
    if (form_ && !form_->parent())
        delete form_;
}

void LocalPreviewRun::UpdateSite1Click()
{
    if (running_)
        return;
    // A run in progress holds the window's input back until it ends, on any path.
    running_ = true;
    qApp->installEventFilter(this);
    const ScopeGuard runEnds([this] {
        qApp->removeEventFilter(this);
        running_ = false;
    });
    // A Cancel left over from the run before would otherwise stop this one at once.
    cancelRequested_ = false;
    preview_.UpdateSite1Click(form_->previewSettings());
}

void LocalPreviewRun::openSettingsDialog()
{
    // The run takes its settings and a new password through this same form.
    if (!running_)
        form_->exec();
}

bool LocalPreviewRun::eventFilter(QObject* watched, QEvent* event)
{
    // The button lies in the main window, so without this exception its own clicks would be held
    // back below.
    if (cancelButton_ && watched == cancelButton_)
        return QObject::eventFilter(watched, event);
    // Esc has to be tested before the general case, which would swallow it as ordinary input. Esc
    // in a box of the run's own is not for the window and closes that box as usual.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape
        && isUserInputForWindow(watched, event)) {
        cancelRequested_ = true;
        return true;
    }
    if (isUserInputForWindow(watched, event)) {
        // For a Close event, being ignored is what tells Qt to keep the window open.
        event->ignore();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

// Input aimed at the main window, its menus and their shortcuts; the boxes and the password
// question the run itself shows are windows of their own and get theirs.
bool LocalPreviewRun::isUserInputForWindow(QObject* watched, QEvent* event) const
{
    const QEvent::Type type = event->type();
    if (type == QEvent::Shortcut || type == QEvent::ShortcutOverride)
        return QApplication::activeModalWidget() == nullptr;
    // Qt delivers input to a QWindow before the widget; that object is no QWidget, so the event
    // passes here and is judged on reaching the widget.
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || !window_)
        return false;
    if (type == QEvent::Close)
        return widget == window_;
    return isInputEvent(type) && widget->window() == window_;
}

void LocalPreviewRun::showGauge(bool visible)
{
    if (gauge_)
        gauge_->setVisible(visible);
    if (!cancelButton_ || !gauge_)
        return;
    // Worked out anew on each call, as the gauge may have moved. A gauge at 50,20 sized 100 by 40
    // has centre x 99 and bottom 59, which puts the button at 62,65.
    const QRect gauge = gauge_->geometry();
    cancelButton_->setGeometry(gauge.center().x() - CancelButtonWidth / 2, gauge.bottom() + CancelButtonGap,
        CancelButtonWidth, CancelButtonHeight);
    cancelButton_->setVisible(visible);
    if (visible)
        cancelButton_->raise();
}

void LocalPreviewRun::setGauge(int progress)
{
    if (!gauge_)
        return;
    gauge_->setMaxValue(GaugeMaximum);
    gauge_->setProgress(progress);
}

void LocalPreviewRun::processEvents()
{
    QCoreApplication::processEvents();
}

std::optional<std::string> LocalPreviewRun::askPassword(const PreviewSettings& refused)
{
    bool ok = false;
    const QString label
        = QStringLiteral("The server refused the password of \"%1\" for \"%2\".\nPassword:")
              .arg(QString::fromStdString(refused.user), QString::fromStdString(refused.dataSource));
    const QString password = QInputDialog::getText(
        window_, QStringLiteral("Preview Database"), label, QLineEdit::Password, QString(), &ok);
    // Only ok tells Cancel from an empty password: the first gives no answer, the second is passed
    // on as one.
    if (!ok)
        return std::nullopt;
    form_->setPassword(password.toStdString());
    return password.toStdString();
}

} // namespace qb
