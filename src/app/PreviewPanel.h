#pragma once

// moc cannot parse the std headers that the core headers pull in.
#ifndef Q_MOC_RUN
#include "ports/PreviewView.h"
#endif

#include <QWidget>

class QFrame;
class QLabel;
class QPlainTextEdit;

namespace qb {

class PieGauge;

// The preview area of the main window ("Panel4"): the device screen with the current message,
// the hint strip that covers it for a hint, and the gauge of "Make Local Preview".
class PreviewPanel : public QWidget, public PreviewView {
    Q_OBJECT
public:
    explicit PreviewPanel(QWidget* parent = nullptr);

    PieGauge* gauge() const { return SiteGauge; }

    // PreviewView
    void setMemoLines(const std::vector<std::string>& lines) override;
    void showHintStrip(const HintStrip& strip) override;
    void setHintPanelVisible(bool visible) override;
    int hintPanelWidth() const override;

signals:
    // A click on "<Press Enter to turn over a page>".
    void nextPageClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel* Label3 = nullptr; // "Preview message"
    QFrame* Bevel5 = nullptr;
    QLabel* Label1 = nullptr; // "Orvania News"
    QPlainTextEdit* OvMemo = nullptr;
    QLabel* Label2 = nullptr; // "<Press Enter to turn over a page>"
    QLabel* Panel5 = nullptr; // covers the screen for a hint; its text is the panel's caption
    QLabel* Label5 = nullptr; // the hint strip
    PieGauge* SiteGauge = nullptr;
};

} // namespace qb
