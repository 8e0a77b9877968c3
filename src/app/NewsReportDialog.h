#pragma once

#ifndef Q_MOC_RUN
#include "data/NewsData.h"
#endif

#include <QDialog>
#include <QString>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace qb {

// "Inspect News": a "news" file, or the packed output file holding one, as the handheld reads it,
// with what its action words name in the open tables; with "Compare with the period", how it
// differs from what Create would write now. It reads files and tables, and writes nothing.
class NewsReportDialog : public QDialog {
    Q_OBJECT
public:
    explicit NewsReportDialog(NewsData& data, QWidget* parent = nullptr);

    QLineEdit* FileEdit = nullptr;
    QPushButton* BrowseButton = nullptr;
    QCheckBox* CompareBox = nullptr; // "Compare with the period"
    QPushButton* InspectButton = nullptr;
    QPlainTextEdit* ReportMemo = nullptr;

    // Shows the dialog for the working folder's "news" unless another file was chosen before.
    void offerTheWorkingFoldersNews();
    // Reads the file named and shows what it holds, or why it cannot be read.
    void inspect();
    void browse();

private:
    NewsData& data_;
};

} // namespace qb
