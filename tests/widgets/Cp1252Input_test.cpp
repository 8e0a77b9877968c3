// Typing and pasting into a Windows-1252 line editor.
#include "widgets/Cp1252Input.h"

#include <QApplication>
#include <QClipboard>
#include <QSignalSpy>
#include <QtTest>

using namespace qb;

namespace {

// A key of a keyboard layout that QTest's ASCII keys do not know.
void typeCharacter(QWidget* widget, const QString& character)
{
    // A QKeyEvent carries its text apart from its key code, so Qt::Key_unknown is enough as long
    // as the text is set. sendEvent delivers at once, so callers can check the editor and its
    // signals on the next line.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, character);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, character);
    QApplication::sendEvent(widget, &release);
}

} // namespace

// Each editor test builds its own Cp1252LineEdit and listens to inputNote, then checks both the
// text that was kept and the exact note shown to the user.
class Cp1252InputTest : public QObject {
    Q_OBJECT

private slots:
    // Unicode splits ź and ć into a base letter and an accent but has no such split for Ł, so both
    // sorts of letter are tried. A character with no plain letter gives nullopt, not an empty
    // string.
    void plainLettersWhereThereAreSome()
    {
        QCOMPARE(plainLetterFor(QChar(0x0141)), std::optional<QString>("L")); // Ł
        QCOMPARE(plainLetterFor(QChar(0x017A)), std::optional<QString>("z")); // ź
        QCOMPARE(plainLetterFor(QChar(0x0107)), std::optional<QString>("c")); // ć
        QCOMPARE(plainLetterFor(QChar(0x2192)), std::nullopt); // →
    }

    void aRefusedKeystrokeNamesTheCharacterAndTellsWhy()
    {
        Cp1252LineEdit editor;
        editor.setMaxLength(125);
        editor.setText("Lodz");
        // The spy starts after setText, so it counts only the notes caused by typing.
        QSignalSpy notes(&editor, &Cp1252LineEdit::inputNote);
        typeCharacter(&editor, QString::fromUtf8("\xC5\x81")); // Ł
        QCOMPARE(editor.text(), QString("Lodz"));
        QCOMPARE(notes.count(), 1);
        // takeFirst also removes the note from the spy, so the next count of 1 means one new note.
        QCOMPARE(notes.takeFirst().at(0).toString(),
            QString::fromUtf8(
                "\"\xC5\x81\" (U+0141) cannot be typed: the device's character set (Windows-1252) has no "
                "such character; type L instead."));
        // A dead key or input method commits its text in a QInputMethodEvent instead of a key
        // press, so this is a second way in that must refuse the same characters.
        QInputMethodEvent composed;
        composed.setCommitString(QString::fromUtf8("\xC5\xBA")); // ź from a dead key
        QApplication::sendEvent(&editor, &composed);
        QCOMPARE(editor.text(), QString("Lodz"));
        QCOMPARE(notes.count(), 1);
        QVERIFY(notes.takeFirst().at(0).toString().endsWith("type z instead."));
        typeCharacter(&editor, QString::fromUtf8("\xC3\xB3")); // ó is held
        QCOMPARE(editor.text(), QString::fromUtf8("Lodz\xC3\xB3"));
        QCOMPARE(notes.count(), 0);
    }

    void aPasteKeepsWhatCanBeHeldAndSaysWhatItChanged()
    {
        Cp1252LineEdit editor;
        editor.setMaxLength(125);
        QSignalSpy notes(&editor, &Cp1252LineEdit::inputNote);
        // The d is written as \x64 because a plain d after \xB3 would be read as one more hex
        // digit of that escape.
        QApplication::clipboard()->setText(
            QString::fromUtf8("\xC5\x81\xC3\xB3\x64\xC5\xBA \xE2\x86\x92 Krak\xC3\xB3w"));
        QTest::keySequence(&editor, QKeySequence::Paste);
        // Ł and ź become L and z, ó stays, and the arrow is dropped while the spaces on both its
        // sides remain, hence the two spaces.
        QCOMPARE(editor.text(), QString::fromUtf8("L\xC3\xB3\x64z  Krak\xC3\xB3w"));
        QCOMPARE(notes.count(), 1);
        QCOMPARE(notes.takeFirst().at(0).toString(),
            QString::fromUtf8(
                "Pasted \xC5\x81 as L, \xC5\xBA as z (Windows-1252 has no such letters); could not keep "
                "\xE2\x86\x92: Windows-1252 has no such characters."));
    }

    void aPastePastTheMaximumSaysWhatWasCut()
    {
        Cp1252LineEdit editor;
        editor.setMaxLength(125);
        editor.setText(QString(120, 'a'));
        editor.setCursorPosition(60);
        QSignalSpy notes(&editor, &Cp1252LineEdit::inputNote);
        // With 120 of 125 characters used there is room for 5 of the 10 pasted ones. They go in at
        // the cursor, and the existing text behind it is not pushed out.
        editor.pasteText("1234567890");
        QCOMPARE(editor.text(), QString(60, 'a') + "12345" + QString(60, 'a'));
        QCOMPARE(
            notes.takeFirst().at(0).toString(), QString("Cut at 125 characters, leaving out \"67890\"."));
        QTest::keyClicks(&editor, "x");
        QCOMPARE(editor.text().size(), 125);
        QCOMPARE(notes.takeFirst().at(0).toString(),
            QString("The text is full: a message holds at most 125 characters."));
    }
};

// Creates the QApplication that widgets need and runs the private slots. The .moc file is included
// below because a class with Q_OBJECT is defined in this source file.
QTEST_MAIN(Cp1252InputTest)
#include "Cp1252Input_test.moc"
