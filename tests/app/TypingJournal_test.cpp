// The text of an open cell editor kept in the change journal: a second after a key at the latest,
// at once when the window loses the focus, and withdrawn when the editor closes.
#include "app/TypingJournal.h"
#include "data/ChangeJournal.h"
#include "support/ScheduleBuilder.h"
#include "support/gui/MainWindowTest.h"
#include "widgets/DbGrid.h"
#include "widgets/TableModel.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QtTest>

#include <memory>
#include <optional>

using namespace qb;

class TypingJournalTest : public test::MainWindowTest {
    Q_OBJECT

    static constexpr double Sep1 = 36770.0;
    std::unique_ptr<ChangeJournal> journal_;
    std::unique_ptr<TypingJournal> typing_;
    std::filesystem::path path_;
    Value key_;

    std::optional<JournalDraft> draftOnDisk() const
    {
        if (!FileSystem::local().exists(path_))
            return std::nullopt;
        return readJournal(FileSystem::local(), path_).draft;
    }

    std::string storedText() const
    {
        const Table& messages = data().MessTable;
        const auto row = messages.findByKey("PK", key_);
        return row ? asString(messages.storedValueAt(*row, messages.fieldIndex("Message"))) : std::string();
    }

    QLineEdit* typeInto(const QString& text)
    {
        const QModelIndex cell = messageModel()->index(0, MessageColumn);
        messageGrid()->setCurrentIndex(cell);
        messageGrid()->edit(cell);
        auto* editor = messageGrid()->viewport()->findChild<QLineEdit*>();
        if (editor)
            QTest::keyClicks(editor, text);
        return editor;
    }

private slots:
    void init()
    {
        openWindow();
        form().show();
        QVERIFY(QTest::qWaitForWindowExposed(&form()));
        data().setPeriod(Sep1, Sep1 + 6);
        key_ = Value { test::addMessage(data().MessTable, Sep1 + 2, 0, "stored") };
        path_ = std::filesystem::path(folder().toStdString()) / "state" / "journal.qbj";
        journal_ = std::make_unique<ChangeJournal>(FileSystem::local(), path_, JournalHeader {});
        typing_ = std::make_unique<TypingJournal>(data(), [this] { return journal_.get(); });
        typing_->watch(messageGrid());
    }

    void cleanup()
    {
        typing_.reset();
        journal_.reset();
        closeWindow();
    }

    void theTextIsJournalledWithinASecondAndWithdrawnWhenStored()
    {
        QLineEdit* editor = typeInto("half typed");
        QVERIFY(editor);
        QVERIFY(!draftOnDisk()); // not every key: the keys must not wait for the disk
        QTRY_VERIFY_WITH_TIMEOUT(draftOnDisk().has_value(), TypingJournal::delayMs + 500);
        const JournalDraft draft = *draftOnDisk();
        QCOMPARE(draft.text, std::string("half typed"));
        QCOMPARE(draft.key, key_);
        QCOMPARE(draft.field, std::string("Message"));
        QCOMPARE(draft.where, std::string("the message of 03.09.2000"));
        QVERIFY(messageGrid()->postPendingEdit());
        QCOMPARE(QString::fromStdString(storedText()), QString("half typed"));
        QVERIFY(!draftOnDisk()); // stored: the draft no longer counts
    }

    // Steady typing is written every second, not only once the keys pause.
    void steadyTypingIsWrittenEverySecond()
    {
        QLineEdit* editor = typeInto("a");
        QVERIFY(editor);
        for (int i = 0; i < 8; ++i) {
            QTest::qWait(TypingJournal::delayMs / 4);
            QTest::keyClicks(editor, "b");
        }
        QVERIFY(draftOnDisk().has_value());
    }

    void losingTheFocusWritesAtOnceAndEscapeWithdraws()
    {
        QLineEdit* editor = typeInto("going away");
        QVERIFY(editor);
        emit qApp->applicationStateChanged(Qt::ApplicationInactive);
        QVERIFY(draftOnDisk().has_value());
        QCOMPARE(draftOnDisk()->text, std::string("going away"));
        QTest::keyClick(editor, Qt::Key_Escape);
        QVERIFY(!draftOnDisk());
        QCOMPARE(storedText(), std::string("stored"));
    }

    // A row the grid's Insert began is not stored yet: its typing is kept by the key it was given,
    // so that the next start can at least tell the text.
    void aNewRowNotYetStoredIsKeptByItsKey()
    {
        QTest::keyClick(messageGrid(), Qt::Key_Insert);
        QVERIFY(messageModel()->hasNewRow());
        const QModelIndex cell = messageModel()->index(messageModel()->currentRow(), MessageColumn);
        messageGrid()->setCurrentIndex(cell);
        messageGrid()->edit(cell);
        auto* editor = messageGrid()->viewport()->findChild<QLineEdit*>();
        QVERIFY(editor);
        QTest::keyClicks(editor, "a new one");
        typing_->writeNow();
        QVERIFY(draftOnDisk().has_value());
        QCOMPARE(draftOnDisk()->text, std::string("a new one"));
        QCOMPARE(draftOnDisk()->key, data().MessTable.value("PK"));
        QVERIFY(draftOnDisk()->key != key_);
    }

    void aSignalWritesAtOnce()
    {
        QVERIFY(typeInto("ended by a signal"));
        typing_->writeNow();
        QVERIFY(draftOnDisk().has_value());
        QCOMPARE(draftOnDisk()->text, std::string("ended by a signal"));
    }
};

QTEST_MAIN(TypingJournalTest)
#include "TypingJournal_test.moc"
