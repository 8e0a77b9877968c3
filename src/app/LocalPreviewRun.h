#pragma once

#include "app/TPreviewForm.h"
#include "publish/LocalPreview.h"

#include <QObject>
#include <QPointer>

class QPushButton;
class QWidget;

namespace qb {

class PieGauge;
class TPreviewForm;

// "Make Local Preview" on the main window: the gauge is the window's SiteGauge, the window
// repaints during the run, but its input to other commands is held back until the run ends;
// only the Cancel button under the gauge (and Esc) reach it, to stop the run.
// A password the server asked for is kept in memory for this run of the program only.
class LocalPreviewRun : public QObject, private ProgressView, private PasswordSource {
    Q_OBJECT
public:
    // `window` is the main window whose input is blocked; `gauge` lives in it.
    // "Preview Database" reads and writes "preview" through `settings`.
    LocalPreviewRun(NewsData& data, EditorUi& ui, PieGauge* gauge, QWidget* window,
        DocumentSettings& settings = DocumentSettings::local());
    ~LocalPreviewRun() override;

    // The command; does nothing while a run is in progress.
    void UpdateSite1Click();
    // "Preview Database...": shows the settings dialog modally.
    void openSettingsDialog();

    TPreviewForm* previewForm() const { return form_.data(); }
    bool isRunning() const { return running_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showGauge(bool visible) override;
    void setGauge(int progress) override;
    void processEvents() override;
    bool cancelRequested() const override { return cancelRequested_; }
    std::optional<std::string> askPassword(const PreviewSettings& refused) override;

    bool isUserInputForWindow(QObject* watched, QEvent* event) const;

    LocalPreview preview_;
    QPointer<PieGauge> gauge_;
    QPointer<QWidget> window_;
    QPointer<TPreviewForm> form_;
    QPointer<QPushButton> cancelButton_;
    bool running_ = false;
    bool cancelRequested_ = false;
};

} // namespace qb
