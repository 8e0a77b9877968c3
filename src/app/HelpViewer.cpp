#include "app/HelpViewer.h"

#include "data/FileSystem.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

// The help lives in a static library, whose resources the linker keeps only when asked for.
static void registerHelp()
{
    Q_INIT_RESOURCE(help);
}

namespace qb {

namespace {

// The copy of the help built into the program, for working folders that have none.
const char* const BuiltInHelp = "qrc:/help/qbx7.hlp";

// One viewer for the whole run, as a help window is: F1 again brings it forward at the new page.
class HelpWindow : public QDialog {
public:
    HelpWindow()
        : browser_(new QTextBrowser(this))
    {
        setObjectName("HelpViewer");
        setWindowTitle(QStringLiteral("Quillbox Help"));
        resize(560, 420);
        browser_->setObjectName("HelpBrowser");
        // Help never reaches out to the network.
        browser_->setOpenExternalLinks(false);
        browser_->setOpenLinks(true);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(browser_);
    }

    // A window under a modal dialog takes no input, so the viewer moves above whichever window asks.
    void showAbove(QWidget* owner, const QUrl& source, int context)
    {
        if (owner && parentWidget() != owner) {
            const bool wasVisible = isVisible();
            setParent(owner, Qt::Dialog);
            if (wasVisible)
                hide();
        }
        if (browser_->source() != source)
            browser_->setSource(source, QTextDocument::HtmlResource);
        browser_->scrollToAnchor(QString::number(context));
        show();
        raise();
        activateWindow();
    }

private:
    QTextBrowser* browser_;
};

HelpWindow* helpWindow()
{
    static QPointer<HelpWindow> window;
    if (!window)
        window = new HelpWindow;
    return window;
}

QUrl helpSource()
{
    const QString file = helpFilePath();
    if (QFileInfo(file).isFile() && QFile(file).open(QIODevice::ReadOnly))
        return QUrl::fromLocalFile(file);
    static const bool registered = (registerHelp(), true);
    (void)registered;
    return QUrl(QString::fromLatin1(BuiltInHelp));
}

} // namespace

QString helpFilePath()
{
    // The working folder, which need not be the process's current folder.
    const QDir folder(QString::fromStdString(FileSystem::local().root().string()));
    return folder.absoluteFilePath(QString::fromLatin1(HelpFileName));
}

void showHelp(QWidget* parent, int context)
{
    QWidget* owner = parent ? parent->window() : nullptr;
    // The viewer itself asking (F1 inside it) keeps it where it is.
    if (owner == helpWindow())
        owner = owner->parentWidget();
    helpWindow()->showAbove(owner, helpSource(), context);
}

} // namespace qb
