/*
 * Checks the message boxes in both ways they can run: as real modal boxes and answered from a
 * script. A real box blocks its caller, so a test queues a zero timer first; the timer fires
 * inside the box's own event loop, reads the box and presses a button, which lets the call return.
 * Scripted boxes return at once and are checked through the list of what was shown. The
 * application name is shared by all tests here and serves as a caption, so a test that changes it
 * must put it back.
 */
#include "widgets/MessageBoxes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>
#include <QtTest>

using qb::MessageBoxes;
using Kind = qb::MessageBoxes::Kind;

namespace {

// Answers the next modal message box with the given button and remembers its caption and text.
struct ModalAnswerer {
    QString caption;
    QString text;
    QMessageBox::StandardButtons buttons;

    // Must be called before the box opens, and again for each further box. The answerer has to
    // outlive the timer, which holds its address. The button must be one the box has, since
    // button() gives null for others.
    void answerNextWith(QMessageBox::StandardButton button)
    {
        QTimer::singleShot(0, [this, button] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // With no message box open the fields keep their old values, so the caller's
            // comparisons show that nothing was answered.
            if (!box)
                return;
            // Everything is copied before the click, because the click ends the box.
            caption = box->windowTitle();
            text = box->text();
            buttons = box->standardButtons();
            box->button(button)->click();
        });
    }
};

} // namespace

class MessageBoxesTest : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the first test and sets the caption that the later tests expect.
    void initTestCase() { QApplication::setApplicationName(QStringLiteral("Quillbox")); }

    void aBoxIsWideEnoughForItsWholeCaptionAndText_data()
    {
        QTest::addColumn<QString>("text");
        // With so short a text the caption decides the width; in the next row the long second line
        // does.
        QTest::newRow("short text") << "Hi";
        QTest::newRow("the success box")
            << " Creating is succesfully completed \n/tmp/out/01.09.2000-07.09.2000/orvan.news";
    }

    void aBoxIsWideEnoughForItsWholeCaptionAndText()
    {
        QFETCH(QString, text);
        // A longer name makes a longer caption, which the box must still show in full.
        QApplication::setApplicationName(QStringLiteral("Quillbox 1.5.6"));
        MessageBoxes boxes;
        int width = 0;
        int captionWidth = 0;
        int labelWidth = 0;
        int textWidth = 0;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            width = box->width();
            captionWidth = box->fontMetrics().horizontalAdvance(box->windowTitle());
            // This is the object name Qt itself gives to the text label of a QMessageBox.
            auto* label = box->findChild<QLabel*>("qt_msgbox_label");
            labelWidth = label->width();
            // A label with line breaks is as wide as its widest line, so the lines are measured
            // one by one and the largest width is kept.
            for (const QString& line : text.split('\n'))
                textWidth = std::max(textWidth, label->fontMetrics().horizontalAdvance(line));
            box->button(QMessageBox::Ok)->click();
        });
        boxes.information(text.toStdString());
        // Put back before the checks, since a failing QVERIFY2 leaves the function and later tests
        // would see the wrong name.
        QApplication::setApplicationName(QStringLiteral("Quillbox"));
        // The caption and the window manager's buttons beside it.
        QVERIFY2(width >= captionWidth + 100, qPrintable(QString("%1 for %2").arg(width).arg(captionWidth)));
        QVERIFY2(labelWidth >= textWidth, qPrintable(QString("%1 for %2").arg(labelWidth).arg(textWidth)));
    }

    void scriptedConfirmationsTakeTheAnswersInOrder()
    {
        MessageBoxes boxes;
        boxes.setScriptedAnswers({ true, false });
        QVERIFY(boxes.isScripted());
        QVERIFY(boxes.confirm("Remove message?"));
        QVERIFY(!boxes.confirm("Remove action?"));
        // Nothing left to answer with: the safe answer.
        QVERIFY(!boxes.confirm("Again?"));
        // The third question is recorded too, although the script had no answer for it.
        QCOMPARE(boxes.shown().size(), std::size_t(3));
        // The extra parentheses keep the comma inside the braces from splitting the macro's
        // arguments.
        QCOMPARE(boxes.shown().at(1),
            (MessageBoxes::Shown { Kind::Confirmation, QStringLiteral("Remove action?") }));
    }

    void scriptedBoxesRecordKindAndExactText()
    {
        MessageBoxes boxes;
        boxes.setScriptedAnswers({});
        boxes.information(" Creating is succesfully completed ");
        boxes.error("Error: incorrect terminate Filer.exe ");
        // The three bytes are the euro sign in UTF-8, and the record must hold it as one
        // character.
        boxes.information("Prix 5 \xE2\x82\xAC");
        const std::vector<MessageBoxes::Shown> expected = {
            { Kind::Information, QStringLiteral(" Creating is succesfully completed ") },
            { Kind::Error, QStringLiteral("Error: incorrect terminate Filer.exe ") },
            { Kind::Information, QStringLiteral("Prix 5 €") },
        };
        // Comparing whole vectors checks the order of the calls as well as the kinds and texts,
        // including the outer spaces.
        QVERIFY(boxes.shown() == expected);
        boxes.clearShown();
        QVERIFY(boxes.shown().empty());
    }

    void confirmationBoxIsCaptionedConfirmationWithYesAndNo_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<bool>("answer");
        // The table carries the button as an int, which the test casts back to a StandardButton.
        QTest::newRow("yes") << int(QMessageBox::Yes) << true;
        QTest::newRow("no") << int(QMessageBox::No) << false;
    }

    void confirmationBoxIsCaptionedConfirmationWithYesAndNo()
    {
        QFETCH(int, button);
        QFETCH(bool, answer);
        MessageBoxes boxes;
        ModalAnswerer answerer;
        // Queued first, because confirm() does not return until the box is answered.
        answerer.answerNextWith(QMessageBox::StandardButton(button));
        QCOMPARE(boxes.confirm("Delete it?"), answer);
        QCOMPARE(answerer.caption, QStringLiteral("Confirmation"));
        QCOMPARE(answerer.text, QStringLiteral("Delete it?"));
        QCOMPARE(answerer.buttons, QMessageBox::Yes | QMessageBox::No);
    }

    // Only the second answer's own button gives it: a key or the close box pressed in haste gives the
    // first, the one that loses nothing.
    void aQuestionGivesItsSecondAnswerOnlyByItsButton_data()
    {
        // The column has two uses: it names a key or the close box, or else it is the exact label
        // of the button to press.
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("first");
        QTest::newRow("Enter") << "Enter" << true;
        QTest::newRow("Esc") << "Esc" << true;
        QTest::newRow("the close box") << "close" << true;
        QTest::newRow("the first button") << "Recover" << true;
        QTest::newRow("the second button") << "Set Aside" << false;
    }

    void aQuestionGivesItsSecondAnswerOnlyByItsButton()
    {
        QFETCH(QString, how);
        QFETCH(bool, first);
        MessageBoxes boxes;
        // Shows that the timer really found a box; a failed QVERIFY inside the lambda leaves the
        // lambda and not the test.
        bool answered = false;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            answered = true;
            if (how == "Enter")
                QTest::keyClick(box, Qt::Key_Return);
            else if (how == "Esc")
                QTest::keyClick(box, Qt::Key_Escape);
            else if (how == "close")
                box->close();
            // For Enter, Esc and close no label matches, so the loop presses nothing; for Recover
            // and Set Aside it does the answering.
            for (QAbstractButton* button : box->buttons())
                if (button->text() == how)
                    button->click();
        });
        // choose() gives true for the first answer, here Recover, and false for the second.
        QCOMPARE(boxes.choose("Quillbox", "Recover these changes?", "Recover", "Set Aside"), first);
        QVERIFY(answered);
    }

    void informationAndErrorBoxesAreCaptionedWithTheApplicationName()
    {
        MessageBoxes boxes;
        ModalAnswerer answerer;
        answerer.answerNextWith(QMessageBox::Ok);
        boxes.information(" Done ");
        QCOMPARE(answerer.caption, QStringLiteral("Quillbox"));
        QCOMPARE(answerer.text, QStringLiteral(" Done "));
        QCOMPARE(answerer.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));

        // The earlier timer has been used up by the first box, so the second box needs its own.
        answerer.answerNextWith(QMessageBox::Ok);
        boxes.error("Broken");
        QCOMPARE(answerer.caption, QStringLiteral("Quillbox"));
        QCOMPARE(answerer.text, QStringLiteral("Broken"));
        // Real boxes are recorded in shown() just as scripted ones are.
        QCOMPARE(boxes.shown().back(), (MessageBoxes::Shown { Kind::Error, QStringLiteral("Broken") }));
    }

    void focusGoesToTheMessageGrid()
    {
        QWidget window;
        auto* other = new QLineEdit(&window);
        // A line edit can stand for the grid, since the test needs no more than a widget that
        // takes focus.
        auto* grid = new QLineEdit(&window);
        window.show();
        // hasFocus() is true only in an active window, so the checks have to wait for activation.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        other->setFocus();
        QVERIFY(other->hasFocus());

        MessageBoxes boxes;
        boxes.focusMessageGrid(); // no grid yet: nothing happens
        QVERIFY(other->hasFocus());
        boxes.setMessageGrid(grid);
        boxes.focusMessageGrid();
        QVERIFY(grid->hasFocus());
    }
};

QTEST_MAIN(MessageBoxesTest)
#include "MessageBoxes_test.moc"
