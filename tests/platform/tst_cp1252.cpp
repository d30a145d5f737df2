/*
 * Checks the conversion between Windows-1252 bytes and Unicode text in both directions. Decoding
 * loses nothing, so all 256 bytes come back unchanged, while encoding puts a question mark for a
 * character that has no byte. The single-character call also reports through its flag whether the
 * character could be mapped, which tells a real question mark from a substitute.
 */
#include "platform/Cp1252.h"

#include <QSet>
#include <QTest>

class TestCp1252 : public QObject {
    Q_OBJECT
private slots:
    void everyByteRoundTrips();
    void byteToCharacter_data();
    void byteToCharacter();
    void unmappableCharacters_data();
    void unmappableCharacters();
    void encodeText();
};

void TestCp1252::everyByteRoundTrips() {
    QByteArray all;
    for (int byte = 0; byte < 256; ++byte)
        all.append(char(byte));
    const QString text = Cp1252::decode(all);
    QCOMPARE(text.size(), 256);
    // No two bytes may share a character, or encoding could not tell which byte to give back.
    QCOMPARE(QSet<QChar>(text.begin(), text.end()).size(), 256);
    QCOMPARE(Cp1252::encode(text), all);
    for (int byte = 0; byte < 256; ++byte) {
        bool ok = false;
        QCOMPARE(uchar(Cp1252::fromUnicode(Cp1252::toUnicode(uchar(byte)), &ok)), uchar(byte));
        QVERIFY(ok);
    }
}

void TestCp1252::byteToCharacter_data() {
    QTest::addColumn<int>("byte");
    QTest::addColumn<int>("codePoint");
    QTest::newRow("NUL") << 0x00 << 0x0000;
    QTest::newRow("A") << 0x41 << 0x0041;
    QTest::newRow("euro") << 0x80 << 0x20AC;
    // The five bytes that the code page leaves undefined (81, 8D, 8F, 90, 9D) map to the control
    // character of the same number, which keeps them reversible.
    QTest::newRow("undefined 81") << 0x81 << 0x0081;
    QTest::newRow("low quote") << 0x82 << 0x201A;
    QTest::newRow("ellipsis") << 0x85 << 0x2026;
    QTest::newRow("OE") << 0x8C << 0x0152;
    QTest::newRow("undefined 8D") << 0x8D << 0x008D;
    QTest::newRow("undefined 8F") << 0x8F << 0x008F;
    QTest::newRow("undefined 90") << 0x90 << 0x0090;
    QTest::newRow("left quote") << 0x91 << 0x2018;
    QTest::newRow("en dash") << 0x96 << 0x2013;
    QTest::newRow("trade mark") << 0x99 << 0x2122;
    QTest::newRow("undefined 9D") << 0x9D << 0x009D;
    QTest::newRow("Y diaeresis") << 0x9F << 0x0178;
    QTest::newRow("no-break space") << 0xA0 << 0x00A0;
    QTest::newRow("e acute") << 0xE9 << 0x00E9;
    QTest::newRow("y diaeresis") << 0xFF << 0x00FF;
}

void TestCp1252::byteToCharacter() {
    QFETCH(int, byte);
    QFETCH(int, codePoint);
    QCOMPARE(int(Cp1252::toUnicode(uchar(byte)).unicode()), codePoint);
    bool ok = false;
    QCOMPARE(uchar(Cp1252::fromUnicode(QChar(char16_t(codePoint)), &ok)), uchar(byte));
    QVERIFY(ok);
}

void TestCp1252::unmappableCharacters_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    // U+0080 has no byte: 0x80 is the euro sign.
    QTest::newRow("U+0080") << QString(QChar(0x0080)) << QByteArray("?");
    // Byte 0x83 is the florin sign, U+0192, so the control character U+0083 is left without a
    // byte.
    QTest::newRow("U+0083") << QString(QChar(0x0083)) << QByteArray("?");
    QTest::newRow("A macron") << QString(QChar(0x0100)) << QByteArray("?");
    QTest::newRow("CJK") << QStringLiteral("a\u4E2Db") << QByteArray("a?b");
    QTest::newRow("pair is one character") << QStringLiteral("x\U0001F600y") << QByteArray("x?y");
    QTest::newRow("lone surrogate") << QString(QChar(0xD800)) << QByteArray("?");
}

void TestCp1252::unmappableCharacters() {
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(Cp1252::encode(text), bytes);
    // Starts as true, the opposite of the expected result, so the call has to clear it itself.
    bool ok = true;
    // Picks the unmappable character: the only one, or the one at index 1 after a leading letter.
    // For the emoji that is the high surrogate alone.
    QCOMPARE(Cp1252::fromUnicode(text.at(text.size() == 1 ? 0 : 1), &ok), '?');
    QVERIFY(!ok);
}

void TestCp1252::encodeText() {
    // The expected literal is split after \x80 because a hex escape takes in all the hex digits
    // that follow, and the 5 would become part of it.
    QCOMPARE(Cp1252::encode(QStringLiteral("Caf\u00E9 \u20AC5 \u201Cok\u201D")),
             QByteArray("Caf\xE9 \x80"
                        "5 \x93ok\x94"));
    QCOMPARE(Cp1252::decode(QByteArray("\x80\x9F")), QStringLiteral("\u20AC\u0178"));
    QCOMPARE(Cp1252::encode(QString()), QByteArray());
}

QTEST_GUILESS_MAIN(TestCp1252)
#include "tst_cp1252.moc"
