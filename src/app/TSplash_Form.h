#pragma once

#include <QElapsedTimer>
#include <QWidget>

class QLabel;

namespace qb {

// The splash window: one picture, borderless and on top, while the tables load. A load that takes
// more than a moment gets a line over the picture saying which file is being read and how far.
class TSplash_Form : public QWidget {
    Q_OBJECT
public:
    explicit TSplash_Form(QWidget* parent = nullptr);

    // Shows the window and paints it at once, before the event loop runs.
    void showAndPaint();
    // Says how far the load of `file` has come, and repaints; cheap to call for every block read.
    void showLoading(const QString& file, double shareDone);
    QString loadingText() const;

private:
    void paintNow();

    QLabel* progress_ = nullptr;
    QElapsedTimer sinceShown_;
    QElapsedTimer sinceUpdate_;
};

} // namespace qb
