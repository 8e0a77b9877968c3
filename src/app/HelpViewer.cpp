#include "app/HelpViewer.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace qb {

namespace {

// One viewer for the whole run, as a help window is: F1 again brings it forward at the new page.
class HelpWindow : public QDialog {
public:
    explicit HelpWindow(QWidget* parent)
        : QDialog(parent)
        , browser_(new QTextBrowser(this))
    {
        setObjectName("HelpViewer");
        setWindowTitle(QStringLiteral("Quillbox Help"));
        resize(560, 420);
        browser_->setObjectName("HelpBrowser");
        browser_->setOpenExternalLinks(false);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(browser_);
    }

    void showContext(const QString& file, int context)
    {
        browser_->setSource(QUrl::fromLocalFile(file), QTextDocument::HtmlResource);
        browser_->scrollToAnchor(QString::number(context));
        show();
        raise();
        activateWindow();
    }

private:
    QTextBrowser* browser_;
};

HelpWindow* helpWindow(QWidget* parent)
{
    static QPointer<HelpWindow> window;
    if (!window)
        window = new HelpWindow(parent ? parent->window() : nullptr);
    return window;
}

} // namespace

QString helpFilePath()
{
    return QDir::current().absoluteFilePath(QString::fromLatin1(HelpFileName));
}

void showHelp(QWidget* parent, int context)
{
    const QString file = helpFilePath();
    if (!QFileInfo(file).isFile() || !QFile(file).open(QIODevice::ReadOnly)) {
        QMessageBox::information(parent, QStringLiteral("Quillbox Help"),
            QStringLiteral("Cannot open the help file %1.").arg(QDir::toNativeSeparators(file)));
        return;
    }
    helpWindow(parent)->showContext(file, context);
}

} // namespace qb
