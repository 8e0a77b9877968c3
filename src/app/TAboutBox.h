#pragma once

#include <QDialog>

class QLabel;

namespace qb {

class ShapedButton;

// The about box: a borderless picture with a star-shaped "CLOSE" button that spins once the
// picture is clicked.
class TAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget* parent = nullptr);

    QLabel* Image1 = nullptr;
    ShapedButton* CloseButton = nullptr;

    void Image1Click();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace qb
