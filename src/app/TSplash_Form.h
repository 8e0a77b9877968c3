#pragma once

#include <QWidget>

namespace qb {

// The splash window: one picture, borderless and on top, while the tables load.
class TSplash_Form : public QWidget {
    Q_OBJECT
public:
    explicit TSplash_Form(QWidget* parent = nullptr);

    // Shows the window and paints it at once, before the event loop runs.
    void showAndPaint();
};

} // namespace qb
