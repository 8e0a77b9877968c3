// What reaches the window's end of a command: a failure told, a bug told and reported, memory told.
#include "app/TMainForm.h"
#include "data/Check.h"
#include "data/TableError.h"
#include "support/gui/MainWindowTest.h"

#include "support/ScheduleBuilder.h"

#include <QtTest>

#include <functional>
#include <new>
#include <stdexcept>
#include <vector>

using namespace qb;
using namespace qb::test;

namespace {

// Makes the insert command fail on purpose and checks what the user and the bug handler get to
// see. A throwing handler is put on the message table, so the exception starts while the command
// posts its row and travels up to where the window ends the command. The shown texts, the
// collected bug reports and the stored tables are then compared with the data row.
constexpr double Sep1 = 36770.0; // 01.09.2000

} // namespace

class CommandEndTest : public MainWindowTest {
    Q_OBJECT

    std::vector<BugReport> reports_;
    BugHandler before_;

private slots:
    void init()
    {
        TMainForm& form = openWindow();
        data().setPeriod(Sep1, Sep1 + 29);
        test::addMessage(data().MessTable, Sep1, EconomicMessage, "A");
        form.setInsertDateValue(Sep1);
        reports_.clear();
        // setBugHandler gives back the handler it replaces; cleanup() installs that one again,
        // since this lambda holds a pointer to the test object.
        before_ = setBugHandler([this](const BugReport& report) { reports_.push_back(report); });
    }

    void cleanup()
    {
        setBugHandler(before_);
        closeWindow();
    }

    void whatTheInsertCommandsEndTells_data()
    {
        QTest::addColumn<int>("thrown");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<bool>("reported");
        QTest::newRow("a failure ends quietly, as the product's commands did") << 0 << QStringList() << false;
        QTest::newRow("a bug is told and reported")
            << 1 << QStringList({ "a row without its place" }) << true;
        QTest::newRow("memory that ran out is told as such")
            << 2 << QStringList({ "Out of memory: the command was not carried out." }) << false;
    }

    void whatTheInsertCommandsEndTells()
    {
        QFETCH(int, thrown);
        QFETCH(QStringList, shown);
        QFETCH(bool, reported);
        const Table::Handler original = data().MessTable.BeforePost;
        // The number picks the exception: 0 a TableError, 1 a std::logic_error, otherwise
        // std::bad_alloc.
        data().MessTable.BeforePost = [thrown](Table&) {
            if (thrown == 0)
                throw TableError("no room");
            if (thrown == 1)
                throw std::logic_error("a row without its place");
            throw std::bad_alloc();
        };
        const QString tablesBefore = storedTables();
        command("ActionInsE")->trigger();
        // Put back before the checks, because a failing QCOMPARE leaves the method at once and
        // would skip it.
        data().MessTable.BeforePost = original;
        QCOMPARE(shownTexts(), shown);
        QCOMPARE(storedTables(), tablesBefore);
        // The size is checked first, so that reports_[0] below exists.
        QCOMPARE(reports_.size(), reported ? std::size_t { 1 } : std::size_t { 0 });
        if (reported) {
            QCOMPARE(QString::fromStdString(reports_[0].what),
                QString("unexpected exception: a row without its place"));
            QVERIFY(QString(reports_[0].file).endsWith("TMainForm.cpp"));
            QVERIFY(reports_[0].line > 0);
        }
    }
};

QTEST_MAIN(CommandEndTest)
#include "CommandEnd_test.moc"
