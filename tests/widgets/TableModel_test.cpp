/*
 * Exercises the table model and its grid against real news tables. Each test builds a Schedule,
 * puts a TableModel on the message source and then changes one side, table, model or grid, to see
 * the others follow. The period set on the data decides which rows the model shows, so row numbers
 * here count visible rows and not stored ones. Edits travel from the grid or setData() into the
 * table, where posting either stores the row or reports why it cannot.
 */
#include "widgets/DbGrid.h"
#include "widgets/TableModel.h"

#include "data/NewsData.h"

#include "support/FixedInsertDate.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QtTest>

using namespace qb;

namespace {

// A date is a count of days with the time of day as its fraction. This one is a whole, even
// number, which the DayFlag test relies on.
constexpr double Sep1 = 36770.0; // 01.09.2000
// The position of Message in messageColumns(); the tests also use 2 for CalcOvDay and 3 for Date,
// so reordering that list breaks them.
constexpr int MessageColumn = 4;

using test::FixedInsertDate;

// Message alone has the closing true, and it is the column the tests write to; Date, without it,
// has to refuse an edit.
std::vector<GridColumn> messageColumns()
{
    return {
        { "DayFlag", ".", 7 },
        { "Type", ".", 7 },
        { "CalcOvDay", "OvDay", 38, Qt::AlignCenter },
        { "Date", "Date", 69, Qt::AlignCenter },
        { "Message", "Message", 806, Qt::AlignLeft | Qt::AlignVCenter, true },
    };
}

// A schedule of four messages on 01.09, 02.09, 03.09 and 10.09.2000, the period 01.09 to 03.09.
struct Schedule {
    // Declared before the tables so that it is destroyed after them, as they keep a pointer to it.
    FixedInsertDate insertDate { Sep1 };
    NewsData data;

    Schedule()
    {
        // Has to come before the first add(), because posting a message reads the insert date.
        data.setInsertDateSource(&insertDate);
        data.openAll();
        // The number in the text is the day of the month: Sep1 + 9 gives "day 10".
        for (double day : { Sep1, Sep1 + 1, Sep1 + 2, Sep1 + 9 })
            add(day, EconomicMessage, "day " + std::to_string(static_cast<int>(day - Sep1) + 1));
        // Both ends belong to the period, so days 1 to 3 are visible and day 10 is stored but
        // hidden.
        setPeriod(Sep1, Sep1 + 2);
    }

    // Fields can be set between insert() and post(); the date must be among them, or post() fails.
    void add(double day, int type, const std::string& text)
    {
        Table& t = data.MessTable;
        t.insert();
        t.setDate("Date", day);
        t.setInteger("Type", type);
        t.setString("Message", text);
        t.post();
    }

    void setPeriod(double from, double to) { data.setPeriod(from, to); }
};

QString cell(const TableModel& model, int row, int column)
{
    return model.data(model.index(row, column)).toString();
}

QStringList messages(const TableModel& model)
{
    QStringList texts;
    for (int row = 0; row < model.rowCount(); ++row)
        texts << cell(model, row, MessageColumn);
    return texts;
}

} // namespace

class TableModelTest : public QObject {
    Q_OBJECT

private slots:
    void rowsAreTheViewOfTheTable()
    {
        Schedule s;
        TableModel model(s.data.MessSource, messageColumns());
        QCOMPARE(model.columnCount(), 5);
        QCOMPARE(messages(model), QStringList({ "day 1", "day 2", "day 3" }));
        QCOMPARE(cell(model, 0, 3), QString("01.09.2000"));
        QCOMPARE(cell(model, 0, 2), QString("1"));
        QCOMPARE(model.headerData(2, Qt::Horizontal).toString(), QString("OvDay"));

        // The same model must follow the new period by itself: day 1 drops out and day 10, on the
        // last day, comes in.
        s.setPeriod(Sep1 + 1, Sep1 + 9);
        QCOMPARE(messages(model), QStringList({ "day 2", "day 3", "day 10" }));
        // No message is dated 0, so the view is empty while the four rows stay stored.
        s.setPeriod(0, 0);
        QCOMPARE(model.rowCount(), 0);
    }

    void followsTheCursorBothWays()
    {
        Schedule s;
        Table& t = s.data.MessTable;
        TableModel model(s.data.MessSource, messageColumns());
        DbGrid grid;
        grid.setTableModel(&model);

        t.first();
        QCOMPARE(model.currentRow(), 0);
        t.next();
        QCOMPARE(model.currentRow(), 1);
        QCOMPARE(grid.currentIndex().row(), 1);

        // Now the other direction: choosing a cell in the grid moves the table's cursor to that
        // row.
        grid.setCurrentIndex(model.index(2, MessageColumn));
        QCOMPARE(t.asString("Message"), std::string("day 3"));
        // Moving through the model carries both the table and the grid along, and the grid keeps
        // its column.
        model.setCurrentRow(0);
        QCOMPARE(t.asString("Message"), std::string("day 1"));
        QCOMPARE(grid.currentIndex().row(), 0);
        QCOMPARE(grid.currentIndex().column(), MessageColumn);
    }

    void aCursorMoveRepaintsTheTwoRowHeadersItConcerns()
    {
        Schedule s;
        Table& t = s.data.MessTable;
        TableModel model(s.data.MessSource, messageColumns());
        // Done before the spy exists, so that this move is not counted.
        t.first();
        QSignalSpy headers(&model, &QAbstractItemModel::headerDataChanged);

        // The cursor goes from row 0 to row 2. Row 1 is neither left nor entered, so its header
        // needs no repaint.
        t.last();
        QCOMPARE(headers.count(), 2);
        QList<int> rows;
        for (const QList<QVariant>& signal : headers) {
            QCOMPARE(signal.at(0).value<Qt::Orientation>(), Qt::Vertical);
            // First and last section are equal: each signal covers a single row, not the range
            // from 0 to 2.
            QCOMPARE(signal.at(1).toInt(), signal.at(2).toInt());
            rows << signal.at(1).toInt();
        }
        // Sorted because the order of the two signals is not part of what is checked.
        std::sort(rows.begin(), rows.end());
        QCOMPARE(rows, QList<int>({ 0, 2 }));
        // The current row is marked by a header text that is not empty; the row just left has lost
        // its mark.
        QVERIFY(!model.headerData(2, Qt::Vertical).toString().isEmpty());
        QVERIFY(model.headerData(0, Qt::Vertical).toString().isEmpty());
    }

    void aDisabledSourceShowsNothing()
    {
        Schedule s;
        TableModel model(s.data.MessSource, messageColumns());
        s.data.MessSource.setEnabled(false);
        QCOMPARE(model.rowCount(), 0);
        // With no rows there is no current one, and -1 says so.
        QCOMPARE(model.currentRow(), -1);
        s.data.MessSource.setEnabled(true);
        QCOMPARE(model.rowCount(), 3);
    }

    void aDetachedTableIsNotFollowedUntilReattached()
    {
        Schedule s;
        TableModel model(s.data.MessSource, messageColumns());
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy moves(&model, &TableModel::currentRowChanged);
        s.data.MessTable.DisableControls();
        // Inside the period, so it would show at once if the table were still followed.
        s.add(Sep1 + 2, ZimbitsMessage, "late");
        s.data.MessTable.first();
        // Rows and cursor have both changed in the table, yet the model keeps its old picture and
        // sends no signal.
        QCOMPARE(model.rowCount(), 3);
        QCOMPARE(resets.count(), 0);
        QCOMPARE(moves.count(), 0);

        s.data.MessTable.EnableControls();
        // One reset on reattaching brings in the new row and the moved cursor together.
        QCOMPARE(resets.count(), 1);
        QCOMPARE(messages(model), QStringList({ "day 1", "day 2", "day 3", "late" }));
        QCOMPARE(model.currentRow(), 0);
    }

    void postingAMessageTakesDayFlagFromTheInsertDate_data()
    {
        QTest::addColumn<double>("insertDate");
        QTest::addColumn<int>("dayFlag");
        QTest::newRow("even day") << Sep1 << 0;
        // 36770 + 1.75 is 36771.75; its whole day 36771 is odd and gives 1. Rounding would give
        // 36772 and the flag 0, so this row tells the two apart.
        QTest::newRow("odd day, time of day ignored") << Sep1 + 1.75 << 1;
    }

    void postingAMessageTakesDayFlagFromTheInsertDate()
    {
        QFETCH(double, insertDate);
        QFETCH(int, dayFlag);
        Schedule s;
        Table& t = s.data.MessTable;
        TableModel model(s.data.MessSource, messageColumns());
        // Changed after the schedule was posted with Sep1: the flag must come from the date in
        // force at this posting, not from the earlier one.
        s.insertDate.day = insertDate;

        // setData() edits and posts in one step, which is why the table is back in Browse
        // afterwards.
        QVERIFY(model.setData(model.index(1, MessageColumn), QString::fromUtf8("Caf\u00e9 \u20ac5")));
        QCOMPARE(t.state(), TableState::Browse);
        // The table holds Windows-1252 bytes: E9 for é and 80 for the euro sign. The literal is
        // split because \x805 would be read as a single hex number.
        QCOMPARE(t.asString("Message"),
            std::string("Caf\xe9 \x80"
                        "5"));
        QCOMPARE(t.asInteger("DayFlag"), dayFlag);
        QCOMPARE(cell(model, 1, MessageColumn), QString::fromUtf8("Caf\u00e9 \u20ac5"));
    }

    void textWindows1252CannotHoldIsRefused()
    {
        Schedule s;
        TableModel model(s.data.MessSource, messageColumns());
        // U+03A9 has no place in Windows-1252; setData() answers false and the old text stays.
        QVERIFY(!model.setData(model.index(0, MessageColumn), QString::fromUtf8("\u03a9")));
        QCOMPARE(cell(model, 0, MessageColumn), QString("day 1"));
        // The text is a valid date, so the refusal comes from the column and not from its content.
        QVERIFY(!model.setData(model.index(0, 3), QString("02.09.2000")));
    }

    void typingStopsAt125Characters()
    {
        Schedule s;
        TableModel model(s.data.MessSource, messageColumns());
        DbGrid grid;
        grid.setTableModel(&model);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));

        const QModelIndex target = model.index(0, MessageColumn);
        grid.setCurrentIndex(target);
        grid.edit(target);
        // Item views make their editors children of the viewport, so it is found there.
        auto* editor = grid.viewport()->findChild<QLineEdit*>();
        QVERIFY(editor);
        editor->clear();
        // Of 130 keys the first 125 stay and the last five have no effect.
        QTest::keyClicks(editor, QString(130, QChar('x')));
        QCOMPARE(editor->text().size(), 125);
        editor->setText("abc");
        // The omega is refused and the é accepted, so "abc" grows by one character and not by two.
        QTest::sendKeyEvent(
            QTest::Click, editor, Qt::Key_unknown, QString::fromUtf8("\u03a9"), Qt::NoModifier);
        QTest::sendKeyEvent(
            QTest::Click, editor, Qt::Key_unknown, QString::fromUtf8("\u00e9"), Qt::NoModifier);
        QCOMPARE(editor->text(), QString::fromUtf8("abc\u00e9"));
        editor->setText(QString(125, QChar('x')));
        // Stores what the open editor holds without a key press to end the edit; a text of exactly
        // 125 passes whole.
        QVERIFY(grid.postPendingEdit());
        QCOMPARE(s.data.MessTable.asString("Message"), std::string(125, 'x'));
    }

    void aNewRowLeftUnchangedIsDiscarded_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("startRow");
        QTest::addColumn<int>("newRow");
        // Insert puts the new row in place of row 1 and moves that row down, so both numbers are
        // 1. Down on row 2, the last, adds row 3 after it.
        QTest::newRow("Insert before the current row") << int(Qt::Key_Insert) << 1 << 1;
        QTest::newRow("Down from the last row") << int(Qt::Key_Down) << 2 << 3;
    }

    void aNewRowLeftUnchangedIsDiscarded()
    {
        QFETCH(int, key);
        QFETCH(int, startRow);
        QFETCH(int, newRow);
        Schedule s;
        Table& t = s.data.MessTable;
        TableModel model(s.data.MessSource, messageColumns());
        DbGrid grid;
        grid.setTableModel(&model);
        model.setCurrentRow(startRow);

        QTest::keyClick(&grid, Qt::Key(key));
        // The new row counts in the model before anything has been posted.
        QCOMPARE(model.rowCount(), 4);
        QVERIFY(model.isNewRow(newRow));
        QCOMPARE(grid.currentIndex().row(), newRow);
        QCOMPARE(model.headerData(newRow, Qt::Vertical).toString(), QString("*"));

        // Nothing was entered, so leaving the row cancels the insert instead of posting it, and no
        // missing date is reported.
        QTest::keyClick(&grid, Qt::Key_Up);
        QCOMPARE(t.state(), TableState::Browse);
        QCOMPARE(model.rowCount(), 3);
        // The table's own count agrees: no empty row is left behind that the model merely hides.
        QCOMPARE(t.GetRecordCount(), 3);
        QCOMPARE(messages(model), QStringList({ "day 1", "day 2", "day 3" }));
    }

    void aNewRowCannotBeStoredWithoutADate()
    {
        Schedule s;
        Table& t = s.data.MessTable;
        TableModel model(s.data.MessSource, messageColumns());
        std::vector<std::string> errors;
        model.setErrorReporter([&](const std::string& text) { errors.push_back(text); });
        DbGrid grid;
        grid.setTableModel(&model);
        model.setCurrentRow(0);

        QTest::keyClick(&grid, Qt::Key_Insert);
        // Writing the text also tries to post the row. That fails for lack of a date: setData()
        // answers false, the reporter gets the reason, and the row stays open in Insert.
        QVERIFY(!model.setData(model.index(0, MessageColumn), QString("no date")));
        QCOMPARE(errors, std::vector<std::string>({ "Field 'Date' must have a value" }));
        QCOMPARE(t.state(), TableState::Insert);

        // Leaving the row tries to store it again; the grid stays on it.
        model.setCurrentRow(2);
        // A second report, and the move to row 2 does not happen, so the unfinished row is not
        // lost.
        QCOMPARE(errors.size(), std::size_t(2));
        QCOMPARE(grid.currentIndex().row(), 0);

        // Escape gives up the insert, the way out of a row that cannot be stored; the three
        // visible messages remain.
        QTest::keyClick(&grid, Qt::Key_Escape);
        QCOMPARE(t.state(), TableState::Browse);
        QCOMPARE(model.rowCount(), 3);
        QCOMPARE(t.GetRecordCount(), 3);
    }
};

QTEST_MAIN(TableModelTest)
#include "TableModel_test.moc"
