/*
 * Lets the user pick a news file, plain or packed, and shows a readable report on it, compared
 * with the current period if wished. The file's name comes from the edit field, filled by hand, by
 * browse() or by offerTheWorkingFoldersNews(). inspect() then reads the bytes, has the report made
 * and puts it, or the text of the failure, in the read-only memo. Because making the report can
 * move the message table's cursor, inspect() also remembers that position and returns to it.
 */
#include "app/NewsReportDialog.h"

#include "app/DialogManners.h"
#include "app/HelpViewer.h"
#include "data/Error.h"
#include "data/FileSystem.h"
#include "publish/NewsDecoder.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qb {

NewsReportDialog::NewsReportDialog(NewsData& data, QWidget* parent)
    : QDialog(parent)
    , data_(data)
{
    setObjectName("NewsDecoder");
    setWindowTitle(QStringLiteral("Inspect News"));
    auto* layout = new QVBoxLayout(this);

    auto* fileRow = new QHBoxLayout;
    auto* label = new QLabel(QStringLiteral("News file or packed file:"), this);
    FileEdit = new QLineEdit(this);
    FileEdit->setObjectName("FileEdit");
    label->setBuddy(FileEdit);
    BrowseButton = new QPushButton(QStringLiteral("Browse..."), this);
    BrowseButton->setObjectName("BrowseButton");
    // Push buttons in a dialog would otherwise take over Enter when focused; with this off here
    // and on Close, Enter goes to Inspect.
    BrowseButton->setAutoDefault(false);
    fileRow->addWidget(label);
    fileRow->addWidget(FileEdit, 1);
    fileRow->addWidget(BrowseButton);
    layout->addLayout(fileRow);

    auto* optionRow = new QHBoxLayout;
    CompareBox = new QCheckBox(QStringLiteral("Compare with the period"), this);
    CompareBox->setObjectName("CompareBox");
    InspectButton = new QPushButton(QStringLiteral("Inspect"), this);
    InspectButton->setObjectName("InspectButton");
    InspectButton->setDefault(true);
    optionRow->addWidget(CompareBox);
    optionRow->addStretch(1);
    optionRow->addWidget(InspectButton);
    layout->addLayout(optionRow);

    ReportMemo = new QPlainTextEdit(this);
    ReportMemo->setObjectName("ReportMemo");
    ReportMemo->setReadOnly(true);
    ReportMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    ReportMemo->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    ReportMemo->setMinimumSize(640, 420);
    layout->addWidget(ReportMemo, 1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setAutoDefault(false);
    layout->addWidget(buttons);

    connect(BrowseButton, &QPushButton::clicked, this, [this] { browse(); });
    connect(InspectButton, &QPushButton::clicked, this, [this] { inspect(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    giveDialogManners(this, InspectNewsHelp);
}

// Fills in a name only when the field is empty, so a file chosen earlier stays.
void NewsReportDialog::offerTheWorkingFoldersNews()
{
    if (FileEdit->text().isEmpty())
        FileEdit->setText(QString::fromStdString((FileSystem::local().root() / "news").string()));
}

void NewsReportDialog::browse()
{
    const QString file = QFileDialog::getOpenFileName(this, QStringLiteral("Inspect News"), FileEdit->text());
    // A cancelled file dialog returns an empty name, and the field then keeps what it had.
    if (!file.isEmpty())
        FileEdit->setText(file);
}

namespace {

// A window holds a readable part of a very big report; the command line prints it whole.
constexpr std::size_t ShownReportBytes = 4 * 1024 * 1024;

// Cuts after the last line break at or before the limit, so the shown part ends with a whole line.
// With 5,000,000 bytes and that break at 4,194,300, it keeps 4,194,301 and reports 805,699 more.
// Without any break up to there, it cuts at the limit itself.
QString shownPart(const std::string& report)
{
    if (report.size() <= ShownReportBytes)
        return QString::fromStdString(report);
    const std::size_t cut = report.rfind('\n', ShownReportBytes);
    const std::size_t kept = cut == std::string::npos ? ShownReportBytes : cut + 1;
    return QString::fromStdString(report.substr(0, kept))
        + QStringLiteral(
            "\n... The report goes on for %1 more bytes; quillbox inspect FILE prints it whole.\n")
              .arg(report.size() - kept);
}

} // namespace

// The file is read before the message table is touched, so an unreadable file leaves the editor's
// place alone.
void NewsReportDialog::inspect()
{
    std::string bytes;
    try {
        // A relative name is taken in the working folder, as every name of the program is.
        bytes = readNewsBytes(FileSystem::local().resolve(FileEdit->text().toStdString()));
    } catch (const Error& failure) {
        ReportMemo->setPlainText(QString::fromStdString(failure.what()));
        return;
    }
    // Comparing walks the period as Create does; the editor's place in the grid is given back.
    Table& messages = data_.MessTable;
    // Taken before the report is made, since afterwards the cursor may stand elsewhere; it is
    // empty when there is no current row.
    const std::optional<std::size_t> current = messages.cursorPosition();
    try {
        const NewsReport report = reportOnNews(data_, bytes, CompareBox->isChecked());
        // The remembered number is used only if it still lies within the table and its row passes
        // the filter; otherwise the cursor stays where the walk left it.
        if (current && *current < messages.rowCount() && messages.passesFilterAt(*current))
            messages.moveTo(*current);
        ReportMemo->setPlainText(shownPart(report.text));
    } catch (const Error& failure) {
        // A pending grid edit the walk had to store, and could not.
        ReportMemo->setPlainText(QString::fromStdString(failure.what()));
    }
}

} // namespace qb
