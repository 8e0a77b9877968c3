/*
 * Tests the period dialog and the output dialog along with the files they keep, "range" for the
 * dates and "name" for the output name and folder. A test puts a file into a fresh working folder,
 * builds a form, which reads the file as it is constructed, and then checks the fake host or the
 * form's own fields. Where closing matters, the input is queued on a zero timer before exec(),
 * because exec() blocks until the dialog closes. Dates are doubles counting days from 30 December
 * 1899, with the time of day as the fraction.
 */
#include "app/DateConversion.h"
#include "app/PeriodHost.h"
#include "app/TFilterForm.h"
#include "app/TWorkFolderForm.h"
#include "document/SettingsFiles.h"
#include "support/gui/FakePeriodHost.h"

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

using namespace qb;

namespace {

using FakeHost = test::FakePeriodHost;

// Lays a value out as its eight IEEE 754 bytes, lowest byte first, whatever the byte order of the
// machine. 36770.0 has the bits 40E1F44000000000, so its bytes are 00 00 00 00 40 F4 E1 40.
QByteArray doubles(std::initializer_list<double> values)
{
    QByteArray bytes;
    for (double value : values) {
        auto bits = std::bit_cast<quint64>(value);
        for (int i = 0; i < 8; ++i, bits >>= 8)
            bytes.append(static_cast<char>(bits & 0xFF));
    }
    return bytes;
}

// A QVERIFY that fails in here returns from this helper and not from the calling test, which runs
// on although it is marked as failed. The file is closed on return, so a form built next finds the
// bytes complete.
void writeFile(const char* name, const QByteArray& bytes)
{
    QFile file(name);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray readFile(const char* name)
{
    QFile file(name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class PeriodSettingsTest : public QObject {
    Q_OBJECT

private slots:
    // QTest calls this before each test function and each data row. The forms' files are opened by
    // relative name, so a new current folder keeps one test's files away from the next.
    void init()
    {
        folder.reset(new QTemporaryDir);
        QVERIFY(QDir::setCurrent(folder->path()));
    }

    void shortRangeSetsThePeriodAndKeepsThePickersTime()
    {
        // Two values make sixteen bytes, so the third one, the insert date, is absent.
        writeFile("range", doubles({ 36770.0, 36776.0 }));
        FakeHost host;
        TFilterForm form(host);
        QCOMPARE(host.data.PeriodFrom(), 36770.0);
        QCOMPARE(host.data.PeriodTo(), 36776.0);
        QCOMPARE(std::trunc(host.picker), 0.0); // 30.12.1899
        // InitialInsertDate falls on day 36768, so taking that off leaves its time of day, which
        // the picker must still hold. The tolerance of 1e-9 day is under a tenth of a millisecond.
        QVERIFY(std::fabs(host.picker - (InitialInsertDate - 36768.0)) < 1e-9);
        QCOMPARE(host.showPeriodCalls, 1);
    }

    void noFilesLeaveTheDefaults()
    {
        FakeHost host;
        TFilterForm period(host);
        TWorkFolderForm output;
        QCOMPARE(host.data.PeriodFrom(), 0.0);
        QCOMPARE(host.picker, InitialInsertDate);
        QCOMPARE(host.showPeriodCalls, 0);
        QCOMPARE(output.NameEdit->text(), QStringLiteral("orvan.news"));
        QVERIFY(output.DirEdit->text().isEmpty());
    }

    void damagedRangeValuesReadAsZero()
    {
        writeFile("range", doubles({ std::numeric_limits<double>::quiet_NaN(), 1e300, -1e9 }));
        const auto range = readRange("range");
        QVERIFY(range.has_value());
        QCOMPARE(range->periodFrom, 0.0);
        QCOMPARE(range->periodTo, 0.0);
        QCOMPARE(range->insertDate, 0.0);
    }

    void toDateMovesUpToFromDate()
    {
        FakeHost host;
        TFilterForm form(host);
        // To Date starts on 1 September, before the new From Date of 5 September. The handler,
        // called directly here, must move To Date and also raise its minimum, so that an earlier
        // day cannot be picked afterwards.
        form.Calendar2->setSelectedDate(QDate(2000, 9, 1));
        form.Calendar1->setSelectedDate(QDate(2000, 9, 5));
        form.Calendar1Click();
        QCOMPARE(form.Calendar2->selectedDate(), QDate(2000, 9, 5));
        QCOMPARE(form.Calendar2->minimumDate(), QDate(2000, 9, 5));
    }

    // Keys typed into a calendar's day grid, as the editor types them.
    static void typeInto(QCalendarWidget* calendar, std::initializer_list<Qt::Key> keys)
    {
        auto* days = calendar->findChild<QAbstractItemView*>();
        QVERIFY(days);
        days->setFocus();
        for (const Qt::Key key : keys)
            QTest::keyClick(days, key);
    }

    // Up and Down move by a week, Left and Right by a day, Page Down by a month. The From keys are
    // applied before the To keys, and To Date is carried along when From Date passes it.
    void keysKeepToDateFromLyingBeforeFromDate_data()
    {
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QList<int>>("fromKeys");
        QTest::addColumn<QList<int>>("toKeys");
        QTest::addColumn<QDate>("storedFrom");
        QTest::addColumn<QDate>("storedTo");
        QTest::newRow("From Date forward past To Date")
            << QDate(2000, 10, 2) << QDate(2000, 10, 8) << QList<int> { Qt::Key_Down, Qt::Key_Down }
            << QList<int> {} << QDate(2000, 10, 16) << QDate(2000, 10, 16);
        // From Date goes back from 9 to 2 October, and To Date's minimum has to go back with it.
        // If that stayed at 9, Up from 15 would stop there instead of reaching 8.
        QTest::newRow("back a week in one opening")
            << QDate(2000, 10, 9) << QDate(2000, 10, 15) << QList<int> { Qt::Key_Up }
            << QList<int> { Qt::Key_Up } << QDate(2000, 10, 2) << QDate(2000, 10, 8);
        // Up from 15 asks for 8 October, which lies before From Date, so To Date stops at 9 and
        // the second Up leaves it there.
        QTest::newRow("To Date backward stops at From Date")
            << QDate(2000, 10, 9) << QDate(2000, 10, 15) << QList<int> {}
            << QList<int> { Qt::Key_Up, Qt::Key_Up } << QDate(2000, 10, 9) << QDate(2000, 10, 9);
        QTest::newRow("To Date forward by Right")
            << QDate(2000, 10, 9) << QDate(2000, 10, 15) << QList<int> {}
            << QList<int> { Qt::Key_Right, Qt::Key_Right } << QDate(2000, 10, 9) << QDate(2000, 10, 17);
        QTest::newRow("From Date back by Left keeps To Date")
            << QDate(2000, 10, 9) << QDate(2000, 10, 15) << QList<int> { Qt::Key_Left, Qt::Key_Left }
            << QList<int> {} << QDate(2000, 10, 7) << QDate(2000, 10, 15);
        QTest::newRow("From Date forward by Right onto To Date")
            << QDate(2000, 10, 9) << QDate(2000, 10, 10) << QList<int> { Qt::Key_Right, Qt::Key_Right }
            << QList<int> {} << QDate(2000, 10, 11) << QDate(2000, 10, 11);
        QTest::newRow("From Date a month on by Page Down")
            << QDate(2000, 10, 9) << QDate(2000, 10, 15) << QList<int> { Qt::Key_PageDown } << QList<int> {}
            << QDate(2000, 11, 9) << QDate(2000, 11, 9);
    }

    void keysKeepToDateFromLyingBeforeFromDate()
    {
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(QList<int>, fromKeys);
        QFETCH(QList<int>, toKeys);
        QFETCH(QDate, storedFrom);
        QFETCH(QDate, storedTo);
        FakeHost host;
        host.data.setPeriod(valueFromQDate(from), valueFromQDate(to));
        TFilterForm form(host);
        // The timer fires inside exec(), after the form has been shown, so the keys reach
        // calendars that already hold the period.
        QTimer::singleShot(0, &form, [&] {
            // A failed check returns early; the dialog must close all the same.
            const auto closed = qScopeGuard([&] { form.close(); });
            for (const int key : fromKeys)
                typeInto(form.Calendar1, { Qt::Key(key) });
            QVERIFY(form.Calendar2->selectedDate() >= form.Calendar1->selectedDate());
            for (const int key : toKeys)
                typeInto(form.Calendar2, { Qt::Key(key) });
            QTest::keyClick(form.Button1, Qt::Key_Return);
        });
        form.exec();
        QCOMPARE(host.data.PeriodFrom(), valueFromQDate(storedFrom));
        QCOMPARE(host.data.PeriodTo(), valueFromQDate(storedTo));
    }

    void anInvertedRangeOpensWithToDateOnFromDate()
    {
        writeFile("range", doubles({ 36815.0, 36807.0, 36807.0 })); // 16.10.2000 - 08.10.2000
        FakeHost host;
        TFilterForm form(host);
        // Reading the file keeps the inverted period as it stands; the order is put right in the
        // calendars when the form is shown.
        QCOMPARE(host.data.PeriodFrom(), 36815.0);
        form.FormShow();
        QCOMPARE(form.Calendar1->selectedDate(), QDate(2000, 10, 16));
        QCOMPARE(form.Calendar2->selectedDate(), QDate(2000, 10, 16));
        // A second showing starts from the period again, not from the first's bounds.
        host.data.setPeriod(36800.0, 36807.0);
        form.FormShow();
        QCOMPARE(form.Calendar1->selectedDate(), QDate(2000, 10, 1));
        QCOMPARE(form.Calendar2->selectedDate(), QDate(2000, 10, 8));
    }

    void closingEitherWayStoresTheDatesByteExactly_data()
    {
        QTest::addColumn<bool>("closeBox");
        QTest::newRow("Close button") << false;
        QTest::newRow("close box") << true;
    }

    void closingEitherWayStoresTheDatesByteExactly()
    {
        QFETCH(bool, closeBox);
        FakeHost host;
        // Set before the form exists and left alone by it, as there is no range file. It returns
        // as the third stored value, and .25 is exact in binary, so the bytes can be compared.
        host.picker = 36770.25;
        TFilterForm form(host);
        QTimer::singleShot(0, &form, [&] {
            // The dates are picked once the form is up, because showing it sets the calendars from
            // the period.
            form.Calendar1->setSelectedDate(QDate(2000, 9, 1));
            form.Calendar2->setSelectedDate(QDate(2000, 9, 7));
            if (closeBox)
                form.close();
            else
                QTest::mouseClick(form.Button1, Qt::LeftButton);
        });
        form.exec();
        QCOMPARE(host.data.PeriodFrom(), 36770.0);
        QCOMPARE(host.data.PeriodTo(), 36776.0);
        QCOMPARE(readFile("range"), doubles({ 36770.0, 36776.0, 36770.25 }));
    }

    void firstShowingWithoutRangeIsTheZeroDay()
    {
        FakeHost host;
        TFilterForm form(host);
        form.FormShow();
        QCOMPARE(form.Calendar1->selectedDate(), QDate(1899, 12, 30));
        QCOMPARE(form.Calendar2->selectedDate(), QDate(1899, 12, 30));
    }

    // An empty first line keeps the default name and selects the current folder, so the second
    // line, "somewhere", goes unused. With no file at all the folder field stays empty.
    void nameWithEmptyFirstLineSetsTheWorkingFolder()
    {
        writeFile("name", "\r\nsomewhere\r\n");
        TWorkFolderForm form;
        QCOMPARE(form.DirEdit->text(), QDir::currentPath());
        QCOMPARE(form.NameEdit->text(), QStringLiteral("orvan.news"));
    }

    void nameLinesEndWithAnyBreak()
    {
        writeFile("name", "today.news\nout folder");
        TWorkFolderForm form;
        QCOMPARE(form.NameEdit->text(), QStringLiteral("today.news"));
        QCOMPARE(form.DirEdit->text(), QStringLiteral("out folder"));
    }

    void outputDialogWritesNameOnClose()
    {
        TWorkFolderForm form;
        QTimer::singleShot(0, &form, [&] {
            form.DirEdit->setText(QStringLiteral("/srv/news"));
            // End drops any selection and puts the cursor behind the default name, so the 2 is
            // added to it instead of replacing it.
            QTest::keyClick(form.NameEdit, Qt::Key_End);
            QTest::keyClicks(form.NameEdit, QStringLiteral("2"));
            QTest::mouseClick(form.Button1, Qt::LeftButton);
        });
        form.exec();
        QCOMPARE(readFile("name"), QByteArray("orvan.news2\r\n/srv/news\r\n"));
        QCOMPARE(QString::fromStdString(form.outputSettings().folder), QStringLiteral("/srv/news"));
    }

    // A whole number shows the date alone, and a fraction adds the time, .5 being 12:00:00. A
    // value below one has no day to show, so 0.25 appears as 06:00:00 without a date.
    void periodTextShowsDatesAndTimes_data()
    {
        QTest::addColumn<double>("from");
        QTest::addColumn<double>("to");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole days") << 36770.0 << 36776.0 << "Period: 01.09.2000 - 07.09.2000";
        QTest::newRow("time of day") << 36770.5 << 36776.0 << "Period: 01.09.2000 12:00:00 - 07.09.2000";
        QTest::newRow("below one") << 0.25 << 36776.0 << "Period: 06:00:00 - 07.09.2000";
    }

    void periodTextShowsDatesAndTimes()
    {
        QFETCH(double, from);
        QFETCH(double, to);
        QFETCH(QString, text);
        QCOMPARE(QString::fromStdString(periodText(from, to)), text);
    }

    void dateValuesRoundTripThroughQt()
    {
        QCOMPARE(qDateFromValue(36769.0), QDate(2000, 8, 31));
        QCOMPARE(valueFromQDate(QDate(1899, 12, 30)), 0.0);
        // QDateTime holds whole milliseconds, so the trip may lose a fraction of one. The
        // tolerance of 1e-8 day is 0.864 milliseconds.
        QVERIFY(
            std::fabs(valueFromQDateTime(qDateTimeFromValue(InitialInsertDate)) - InitialInsertDate) < 1e-8);
    }

private:
    // Deleting the QTemporaryDir removes the folder and its files, which happens when init()
    // replaces it and when the test object is destroyed.
    std::unique_ptr<QTemporaryDir> folder;
};

QTEST_MAIN(PeriodSettingsTest)
#include "PeriodSettings_test.moc"
