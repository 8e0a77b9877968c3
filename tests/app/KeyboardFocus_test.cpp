// Where the keyboard goes: into the message grid at start and after each window of the program
// closes, and past the menu bar once a menu has been left with Esc.
#include "app/TMainForm.h"
#include "support/ActionCatalogue.h"
#include "support/ScheduleBuilder.h"
#include "support/gui/MainWindowTest.h"
#include "widgets/DbGrid.h"

#include <QApplication>
#include <QMenuBar>
#include <QTimer>
#include <QtTest>

#include <optional>

using namespace qb;
using namespace qb::test;

namespace {

constexpr double Sep1 = 36770.0; // 01.09.2000

// The first window of the program on screen other than `main`, menus and tooltips left out.
QWidget* otherWindow(const QWidget& main)
{
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window != &main && window->isVisible() && window->windowType() != Qt::Popup
            && window->windowType() != Qt::ToolTip)
            return window;
    return nullptr;
}

} // namespace

class KeyboardFocusTest : public MainWindowTest {
    Q_OBJECT

    // Presses Esc in the next window that comes up, once it is there; its title is kept.
    void closeWithEscWhenShown(std::optional<QString>& title)
    {
        auto* poll = new QTimer(&form());
        connect(poll, &QTimer::timeout, poll, [this, poll, &title] {
            QWidget* window = otherWindow(form());
            if (!window)
                return;
            title = window->windowTitle();
            QWidget* focus = window->focusWidget() ? window->focusWidget() : window;
            QTest::keyClick(focus, Qt::Key_Escape);
            poll->deleteLater();
        });
        poll->start(10);
    }

private slots:
    void init()
    {
        TMainForm& form = openWindow();
        addCatalogue(data(), StandardCatalogue);
        data().setPeriod(Sep1, Sep1 + 6);
        test::addMessage(data().MessTable, Sep1, EconomicMessage, "Grain is cheap");
        data().MessTable.first();
        addActionOfCurrentMessage(data(), GrainSale, Wheat, 5, "Wheat Price = 5");
        form.setInsertDateValue(Sep1 + 0.75);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.activateWindow();
        QTRY_VERIFY(form.isActiveWindow());
    }

    void cleanup() { closeWindow(); }

    void theKeyboardReachesTheMessageGridAtStart()
    {
        QTRY_COMPARE(QApplication::focusWidget(), messageGrid());
        boxes().setScriptedAnswers({ false });
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(shownTexts(), QStringList({ "Remove message?" }));
    }

    void afterEachWindowClosesTheKeyboardIsInTheMessageGrid_data()
    {
        QTest::addColumn<QString>("command"); // run by its key when it has one
        QTest::addColumn<QString>("title");
        QTest::newRow("period") << "Period1"
                                << "Publication Period";
        QTest::newRow("output folder") << "Folder1"
                                       << "Set Output Properties";
        QTest::newRow("actions edit") << "ActEdit"
                                      << "Actions Edit";
        QTest::newRow("preview database") << "PreviewDatabase1"
                                          << "Preview Database";
        QTest::newRow("inspect news") << "InspectNews1"
                                      << "Inspect News";
        QTest::newRow("about") << "About1" << QString();
        QTest::newRow("help") << "HelpKey" << QString();
    }

    void afterEachWindowClosesTheKeyboardIsInTheMessageGrid()
    {
        QFETCH(QString, command);
        QFETCH(QString, title);
        // Started elsewhere, so that the grid is not simply where the focus was before.
        actionGrid()->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), actionGrid());
        std::optional<QString> shownTitle;
        closeWithEscWhenShown(shownTitle);
        const QKeySequence key = this->command(command)->shortcut();
        if (key.isEmpty())
            trigger(command);
        else
            QTest::keySequence(QApplication::focusWidget(), key);
        QTRY_VERIFY(shownTitle.has_value());
        QTRY_VERIFY(!otherWindow(form()));
        QVERIFY2(shownTitle->startsWith(title), qPrintable(*shownTitle));
        // The window manager makes the main window active again; the test platform has none.
        form().activateWindow();
        QTRY_COMPARE(QApplication::focusWidget(), messageGrid());
    }

    void aKeyTheMenuBarCannotUseAfterEscGoesToTheGrid()
    {
        QTRY_COMPARE(QApplication::focusWidget(), messageGrid());
        // Keys go to the window as the window system gives them: to its focus, after the shortcuts.
        QWindow* window = form().windowHandle();
        QTest::keyClick(window, Qt::Key_E, Qt::AltModifier);
        QTRY_VERIFY(QApplication::activePopupWidget());
        QTest::keyClick(QApplication::activePopupWidget()->windowHandle(), Qt::Key_Escape);
        QTRY_VERIFY(!QApplication::activePopupWidget());
        // The menu bar keeps the keyboard for its arrows and mnemonics...
        QCOMPARE(QApplication::focusWidget(), form().menuBar());
        // ...and gives a key it has no use for to the grid.
        boxes().setScriptedAnswers({ false });
        QTest::keyClick(window, Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(shownTexts(), QStringList({ "Remove message?" }));
        QCOMPARE(QApplication::focusWidget(), messageGrid());
    }
};

QTEST_MAIN(KeyboardFocusTest)
#include "KeyboardFocus_test.moc"
