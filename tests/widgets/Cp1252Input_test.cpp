// Typing and pasting into a Windows-1252 line editor.
#include "widgets/Cp1252Input.h"

#include "widgets/Cp1252.h"

#include <QApplication>
#include <QClipboard>
#include <QSignalSpy>
#include <QtTest>

using namespace qb;

namespace {

// A key of a keyboard layout that QTest's ASCII keys do not know.
void typeCharacter(QWidget* widget, const QString& character)
{
    // The character travels in the event's text while the key code stays unknown, so the editor
    // can go by nothing but the text. sendEvent has finished handling it on return, and the tests
    // may check straight away.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, character);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, character);
    QApplication::sendEvent(widget, &release);
}

} // namespace

// Each editor test builds its own Cp1252LineEdit and checks two results side by side: the text
// left in the editor and the notes sent through inputNote. A change that was accepted as it stands
// must send no note.
class Cp1252InputTest : public QObject {
    Q_OBJECT

private slots:
    void plainLettersWhereThereAreSome()
    {
        QCOMPARE(plainLetterFor(QChar(0x0141)), std::optional<QString>("L")); // Ł
        QCOMPARE(plainLetterFor(QChar(0x017A)), std::optional<QString>("z")); // ź
        QCOMPARE(plainLetterFor(QChar(0x0107)), std::optional<QString>("c")); // ć
        // No plain letter resembles an arrow, and the empty optional says so; a paste drops such a
        // character instead of replacing it.
        QCOMPARE(plainLetterFor(QChar(0x2192)), std::nullopt); // →
    }

    void aRefusedKeystrokeNamesTheCharacterAndTellsWhy()
    {
        Cp1252LineEdit editor;
        editor.setMaxLength(125);
        editor.setText("Lodz");
        QSignalSpy notes(&editor, &Cp1252LineEdit::inputNote);
        // The keystroke is refused outright although L could replace it: typing changes nothing
        // and suggests the plain letter, while a paste makes the replacement itself.
        typeCharacter(&editor, QString::fromUtf8("\xC5\x81")); // Ł
        QCOMPARE(editor.text(), QString("Lodz"));
        QCOMPARE(notes.count(), 1);
        // takeFirst() also empties the spy, so the next count starts again from zero.
        QCOMPARE(notes.takeFirst().at(0).toString(),
            QString::fromUtf8(
                "\"\xC5\x81\" (U+0141) cannot be typed: the device's character set (Windows-1252) has no "
                "such character; type L instead."));
        // A dead key or input method delivers its result as a commit string and not as a key
        // press, so this goes through another handler that must refuse in the same way.
        QInputMethodEvent composed;
        composed.setCommitString(QString::fromUtf8("\xC5\xBA")); // ź from a dead key
        QApplication::sendEvent(&editor, &composed);
        QCOMPARE(editor.text(), QString("Lodz"));
        QCOMPARE(notes.count(), 1);
        QVERIFY(notes.takeFirst().at(0).toString().endsWith("type z instead."));
        // U+00F3 exists in Windows-1252, so it goes in and no note is sent.
        typeCharacter(&editor, QString::fromUtf8("\xC3\xB3")); // ó is held
        QCOMPARE(editor.text(), QString::fromUtf8("Lodz\xC3\xB3"));
        QCOMPARE(notes.count(), 0);
    }

    // Every refused character is named, a character beyond U+FFFF (two UTF-16 units) too, and each
    // refusal replaces the note of the one before.
    void aRefusedCharacterOfAnyPlaneIsNamed_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("named");
        QTest::newRow("emoji") << QString::fromUtf8("\xF0\x9F\x98\x80")
                               << QString::fromUtf8("\"\xF0\x9F\x98\x80\" (U+1F600)");
        // U+1D11E is stored as the surrogate pair D834 DD1E. A note built from single UTF-16 units
        // would name two halves instead of the one character.
        QTest::newRow("music sign") << QString::fromUtf8("\xF0\x9D\x84\x9E")
                                    << QString::fromUtf8("\"\xF0\x9D\x84\x9E\" (U+1D11E)");
        QTest::newRow("arrow") << QString::fromUtf8("\xE2\x86\x92")
                               << QString::fromUtf8("\"\xE2\x86\x92\" (U+2192)");
        QTest::newRow("zero-width joiner")
            << QString::fromUtf8("\xE2\x80\x8D") << QString("\"\u200D\" (U+200D)");
        // The editor's text ends in a space, and U+0301 forms no letter with a space, so the mark
        // has nothing to join and is refused.
        QTest::newRow("lone mark") << QString::fromUtf8("\xCC\x81") << QString("\"\u0301\" (U+0301)");
    }

    void aRefusedCharacterOfAnyPlaneIsNamed()
    {
        QFETCH(QString, typed);
        QFETCH(QString, named);
        Cp1252LineEdit editor;
        editor.setMaxLength(125);
        editor.setText("Sun ");
        QSignalSpy notes(&editor, &Cp1252LineEdit::inputNote);
        typeCharacter(&editor, QString::fromUtf8("\xC5\x81")); // Ł first, so that its note is the stale one
        typeCharacter(&editor, typed);
        QCOMPARE(editor.text(), QString("Sun "));
        // One note for each refusal: index 0 is about U+0141, index 1 about the character under
        // test.
        QCOMPARE(notes.count(), 2);
        const QString note = notes.at(1).at(0).toString();
        QVERIFY2(note.startsWith(named + " cannot be typed"), qPrintable(note));
    }

    // A letter typed or pasted as base and combining mark is composed (NFC) into the one
    // Windows-1252 letter it makes.
    void aCombiningMarkJoinsTheLetterBeforeIt()
    {
        Cp1252LineEdit editor;
        editor.setMaxLength(125);
        QSignalSpy notes(&editor, &Cp1252LineEdit::inputNote);
        QTest::keyClicks(&editor, "e");
        // The e is already in the editor when the mark arrives alone, so the editor has to look at
        // the character before the cursor: e and U+0301 become U+00E9.
        typeCharacter(&editor, QString::fromUtf8("\xCC\x81")); // U+0301 from a dead key
        QTest::keyClicks(&editor, "clair ");
        // The c is written \x63 because a hex escape takes in every hex digit after it: \xA9c
        // would be read as one number. The l that follows is no hex digit and ends the escape.
        QCOMPARE(editor.text(), QString::fromUtf8("\xC3\xA9\x63lair "));
        QInputMethodEvent composed;
        composed.setCommitString(QString::fromUtf8("a\xCC\x88")); // a + U+0308 from an input method
        QApplication::sendEvent(&editor, &composed);
        QCOMPARE(editor.text(), QString::fromUtf8("\xC3\xA9\x63lair \xC3\xA4"));
        QApplication::clipboard()->setText(QString::fromUtf8(" cafe\xCC\x81 n\xCC\x83"));
        QTest::keySequence(&editor, QKeySequence::Paste);
        QCOMPARE(editor.text(), QString::fromUtf8("\xC3\xA9\x63lair \xC3\xA4 caf\xC3\xA9 \xC3\xB1"));
        // A mark pasted on its own joins the letter before the cursor, as a typed one does.
        editor.setText("o");
        editor.pasteText(QString::fromUtf8("\xCC\x82"));
        QCOMPARE(editor.text(), QString::fromUtf8("\xC3\xB4"));
        QCOMPARE(notes.count(), 0);
        // The conversion composes as well: two code points come out as the single byte E9.
        QCOMPARE(Cp1252::fromQString(QString::fromUtf8("e\xCC\x81")), std::optional<std::string>("\xE9"));
    }

    void aPasteKeepsWhatCanBeHeldAndSaysWhatItChanged()
    {
        Cp1252LineEdit editor;
        editor.setMaxLength(125);
        QSignalSpy notes(&editor, &Cp1252LineEdit::inputNote);
        // The clipboard holds two letters with a plain counterpart, an arrow with none, and two ó
        // that Windows-1252 has.
        QApplication::clipboard()->setText(
            QString::fromUtf8("\xC5\x81\xC3\xB3\x64\xC5\xBA \xE2\x86\x92 Krak\xC3\xB3w"));
        QTest::keySequence(&editor, QKeySequence::Paste);
        // The arrow vanishes but the spaces on both sides of it stay, hence two in a row.
        QCOMPARE(editor.text(), QString::fromUtf8("L\xC3\xB3\x64z  Krak\xC3\xB3w"));
        QCOMPARE(notes.count(), 1);
        // One note covers the whole paste, replacements first and losses after; the ó is not
        // mentioned because it was kept.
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
        // With 120 of 125 characters used there is room for five, so 12345 goes in at the cursor
        // and 67890 is left out. The 60 letters after the cursor are not pushed off the end.
        editor.pasteText("1234567890");
        QCOMPARE(editor.text(), QString(60, 'a') + "12345" + QString(60, 'a'));
        QCOMPARE(
            notes.takeFirst().at(0).toString(), QString("Cut at 125 characters, leaving out \"67890\"."));
        // The paste has filled the editor to exactly 125, so one more key is refused, with a note
        // of its own.
        QTest::keyClicks(&editor, "x");
        QCOMPARE(editor.text().size(), 125);
        QCOMPARE(notes.takeFirst().at(0).toString(),
            QString("The text is full: a message holds at most 125 characters."));
    }
};

// QTEST_MAIN supplies the QApplication that widgets and the clipboard need. The .moc file is
// included below because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(Cp1252InputTest)
#include "Cp1252Input_test.moc"
