/*
 * Checks the conversion between Windows-1252 bytes in a std::string and a QString in both
 * directions, and the validator that holds line edits to that character set and to a length. Text
 * that cannot be held yields no bytes at all instead of a replacement character, and canEncode has
 * to agree with that. Functions ending in _data fill a table, and the test of the same name runs
 * once per row. The last test sends key events through a real QLineEdit, so the validator is also
 * tried the way a user meets it.
 */
#include "widgets/Cp1252.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QtTest>

using qb::Cp1252;
using qb::Cp1252Validator;

namespace {

// QTest::keyClicks takes Latin-1 only, so each character goes as a key event carrying its text.
void typeText(QWidget* widget, const QString& text)
{
    // toUcs4 joins surrogate pairs, so 😀 arrives as one key event whose text is two UTF-16 units,
    // not as two broken halves.
    for (const uint codePoint : text.toUcs4()) {
        const QString one = QString::fromUcs4(reinterpret_cast<const char32_t*>(&codePoint), 1);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, one);
        QApplication::sendEvent(widget, &press);
    }
}

} // namespace

class Cp1252Test : public QObject {
    Q_OBJECT

private slots:
    // The string includes the zero byte, so a length of 256 shows that decoding does not stop
    // there and that each byte gives exactly one UTF-16 unit.
    void everyByteRoundTrips()
    {
        std::string all;
        for (int byte = 0; byte < 256; ++byte)
            all.push_back(static_cast<char>(byte));
        const QString text = Cp1252::toQString(all);
        QCOMPARE(text.size(), 256);
        const auto back = Cp1252::fromQString(text);
        QVERIFY(back.has_value());
        QVERIFY(*back == all);
    }

    // Bytes below 80 and from A0 up keep their number as code point, while most between them move
    // elsewhere, such as 80 to U+20AC. The five undefined bytes 81, 8D, 8F, 90 and 9D map to the
    // control character of the same number, which lets them survive a round trip.
    void byteMapsToCodePoint_data()
    {
        QTest::addColumn<int>("byte");
        QTest::addColumn<int>("codePoint");
        QTest::newRow("letter") << 0x41 << 0x41;
        QTest::newRow("nul") << 0x00 << 0x00;
        QTest::newRow("euro") << 0x80 << 0x20AC;
        QTest::newRow("undefined 81") << 0x81 << 0x81;
        QTest::newRow("low quote") << 0x82 << 0x201A;
        QTest::newRow("florin") << 0x83 << 0x0192;
        QTest::newRow("ellipsis") << 0x85 << 0x2026;
        QTest::newRow("undefined 8D") << 0x8D << 0x8D;
        QTest::newRow("Z caron") << 0x8E << 0x017D;
        QTest::newRow("undefined 8F") << 0x8F << 0x8F;
        QTest::newRow("undefined 90") << 0x90 << 0x90;
        QTest::newRow("left quote") << 0x91 << 0x2018;
        QTest::newRow("en dash") << 0x96 << 0x2013;
        QTest::newRow("em dash") << 0x97 << 0x2014;
        QTest::newRow("trade mark") << 0x99 << 0x2122;
        QTest::newRow("undefined 9D") << 0x9D << 0x9D;
        QTest::newRow("Y diaeresis") << 0x9F << 0x0178;
        QTest::newRow("nbsp") << 0xA0 << 0xA0;
        QTest::newRow("e acute") << 0xE9 << 0xE9;
        QTest::newRow("y diaeresis") << 0xFF << 0xFF;
    }

    void byteMapsToCodePoint()
    {
        QFETCH(int, byte);
        QFETCH(int, codePoint);
        // Where char is signed, a byte such as E9 is stored as -23, and it must still decode to
        // U+00E9.
        const QString text = Cp1252::toQString(std::string(1, static_cast<char>(byte)));
        QCOMPARE(text.size(), 1);
        QCOMPARE(int(text.at(0).unicode()), codePoint);
        QCOMPARE(int(*Cp1252::byteOf(QChar(codePoint))), byte);
    }

    // If two of these 32 bytes gave the same character, the set would be smaller and encoding
    // could not tell which byte to restore.
    void decodesEachHighByteToADistinctCharacter()
    {
        QSet<char16_t> seen;
        for (int byte = 0x80; byte <= 0x9F; ++byte)
            seen.insert(Cp1252::toQString(std::string(1, static_cast<char>(byte))).at(0).unicode());
        QCOMPARE(seen.size(), 32);
    }

    void refusesCharactersItCannotHold_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("arrow") << QStringLiteral("a→b");
        QTest::newRow("han") << QStringLiteral("中");
        QTest::newRow("emoji") << QStringLiteral("ok 😀");
        QTest::newRow("cyrillic") << QStringLiteral("Привет");
        QTest::newRow("latin-2 only") << QStringLiteral("ő");
        // U+0080 is refused because byte 80 already stands for the euro sign, so storing it would
        // bring back another character. U+009F is refused likewise, since byte 9F is Ÿ.
        QTest::newRow("C1 with a 1252 glyph") << QString(QChar(0x80));
        QTest::newRow("C1 for 9F") << QString(QChar(0x9F));
    }

    // A single character that does not fit refuses the whole text: "a→b" gives no bytes, not "ab".
    void refusesCharactersItCannotHold()
    {
        QFETCH(QString, text);
        QVERIFY(!Cp1252::canEncode(text));
        QVERIFY(!Cp1252::fromQString(text).has_value());
    }

    void encodesMixedText()
    {
        const auto bytes = Cp1252::fromQString(QStringLiteral("Prix: 5 € – «café»"));
        QVERIFY(bytes.has_value());
        // The literal is split after \xAB because c, a and f are hex digits and would otherwise be
        // taken into the escape.
        QVERIFY(*bytes
            == "Prix: 5 \x80 \x96 \xAB"
               "caf\xE9\xBB");
        QVERIFY(Cp1252::canEncode(QChar(0x20AC)));
        QVERIFY(!Cp1252::canEncode(QChar(0x2192)));
    }

    void emptyTextIsEmpty()
    {
        QVERIFY(Cp1252::toQString("").isEmpty());
        // A null QString encodes to a present but empty string, so empty text is not mistaken for
        // text that was refused.
        QVERIFY(*Cp1252::fromQString(QString()) == "");
    }

    // Refused text must be Invalid and not Intermediate, because QLineEdit lets intermediate text
    // in. The length limit is inclusive: five characters pass a limit of 5 and six do not.
    void validatorRefusesWhatCannotBeHeld_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("maxLength");
        QTest::addColumn<int>("state");
        QTest::newRow("plain") << QStringLiteral("Hello") << -1 << int(QValidator::Acceptable);
        QTest::newRow("euro") << QStringLiteral("5 €") << -1 << int(QValidator::Acceptable);
        QTest::newRow("arrow") << QStringLiteral("a→b") << -1 << int(QValidator::Invalid);
        QTest::newRow("emoji") << QStringLiteral("😀") << -1 << int(QValidator::Invalid);
        QTest::newRow("at the limit") << QStringLiteral("abcde") << 5 << int(QValidator::Acceptable);
        QTest::newRow("past the limit") << QStringLiteral("abcdef") << 5 << int(QValidator::Invalid);
        QTest::newRow("empty") << QString() << 5 << int(QValidator::Acceptable);
    }

    void validatorRefusesWhatCannotBeHeld()
    {
        QFETCH(QString, text);
        QFETCH(int, maxLength);
        QFETCH(int, state);
        Cp1252Validator validator(nullptr, maxLength);
        int pos = 0;
        QCOMPARE(int(validator.validate(text, pos)), state);
    }

    void lineEditWithValidatorKeepsRefusedCharactersOut()
    {
        QLineEdit edit;
        // setValidator does not take ownership, so the validator is given the edit as its parent.
        edit.setValidator(new Cp1252Validator(&edit, 4));
        // The arrow, 中 and 😀 are refused without using up any room, so a, €, b and c fill the four
        // places and d, e and f are turned away.
        typeText(&edit, QStringLiteral("a→€中😀bcdef"));
        QCOMPARE(edit.text(), QStringLiteral("a€bc"));
    }
};

QTEST_MAIN(Cp1252Test)
#include "Cp1252_test.moc"
