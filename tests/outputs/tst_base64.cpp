/*
 * Checks CBase64 in both directions, mostly with table rows that a _data slot supplies to the test
 * of the same name. Encoding turns three bytes into four characters, fills the last group with "="
 * and puts CR LF between lines of 76 characters. Decoding first leaves out CR LF pairs and "=",
 * then reads groups of four, taking foreign characters as value 0. Text goes through a single-byte
 * code page on its way in and out.
 */
#include "outputs/Base64.h"

#include <QTest>

namespace {

// Byte i has the value i, so a lost, doubled or swapped byte shows up in a comparison, and size
// 256 holds each byte value once.
QByteArray Counting(qsizetype size) {
    QByteArray bytes(size, '\0');
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char(i);
    return bytes;
}

} // namespace

class TestBase64 : public QObject {
    Q_OBJECT

private slots:
    void encodesAndDecodesKnownVectors_data();
    void encodesAndDecodesKnownVectors();
    void breaksLinesAfter76Characters_data();
    void breaksLinesAfter76Characters();
    void encodesTextThroughTheCodePage_data();
    void encodesTextThroughTheCodePage();
    void decodingIgnoresLineBreaksAndFill_data();
    void decodingIgnoresLineBreaksAndFill();
    void decodingSizesByCharactersLeft_data();
    void decodingSizesByCharactersLeft();
    void everyByteValueSurvivesARoundTrip();
};

void TestBase64::encodesAndDecodesKnownVectors_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("base64");
    // RFC 4648, section 10.
    QTest::newRow("empty") << QByteArray() << "";
    QTest::newRow("f") << QByteArray("f") << "Zg==";
    QTest::newRow("fo") << QByteArray("fo") << "Zm8=";
    QTest::newRow("foo") << QByteArray("foo") << "Zm9v";
    QTest::newRow("foob") << QByteArray("foob") << "Zm9vYg==";
    QTest::newRow("fooba") << QByteArray("fooba") << "Zm9vYmE=";
    QTest::newRow("foobar") << QByteArray("foobar") << "Zm9vYmFy";
    // Basic authorization of RFC 7617.
    QTest::newRow("user:password")
        << QByteArray("Aladdin:open sesame") << "QWxhZGRpbjpvcGVuIHNlc2FtZQ==";
    // The bits 11111011 11111111 10111111 regroup to 62, 63, 62, 63, the two last characters of
    // the alphabet. A byte taken as negative would spoil them.
    QTest::newRow("high bits") << QByteArray("\xFB\xFF\xBF") << "+/+/";
}

void TestBase64::encodesAndDecodesKnownVectors() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, base64);
    CBase64 codec;
    QCOMPARE(codec.EncodeByteArray(bytes), base64);
    // Works for these rows because their characters have the same byte in Latin-1 and in the code
    // page.
    QCOMPARE(codec.EncodeString(QString::fromLatin1(bytes)), base64);
    QCOMPARE(codec.DecodeToByteArray(base64), bytes);
}

void TestBase64::breaksLinesAfter76Characters_data() {
    QTest::addColumn<int>("size");
    QTest::addColumn<QList<int>>("lineLengths");
    QTest::newRow("57 bytes: one full line") << 57 << QList<int>{76};
    // 57 bytes are 19 groups and fill a line of 76. The 58th byte opens group 20, whose 4
    // characters go on the next line.
    QTest::newRow("58 bytes: a second line") << 58 << QList<int>{76, 4};
    QTest::newRow("114 bytes: two full lines") << 114 << QList<int>{76, 76};
    QTest::newRow("115 bytes") << 115 << QList<int>{76, 76, 4};
    // 18 whole groups and 2 bytes left over: the filled 19th group still completes the line.
    QTest::newRow("56 bytes") << 56 << QList<int>{76};
}

void TestBase64::breaksLinesAfter76Characters() {
    QFETCH(int, size);
    QFETCH(QList<int>, lineLengths);
    CBase64 codec;
    const QString encoded = codec.EncodeByteArray(Counting(size));
    // A break after the last line would leave an empty piece here and a length of 0 at the end of
    // the list.
    const QStringList lines = encoded.split(QStringLiteral("\r\n"));
    QList<int> lengths;
    for (const QString& line : lines)
        lengths.append(int(line.size()));
    QCOMPARE(lengths, lineLengths);
    // Equal counts mean that no LF stands without its CR.
    QVERIFY(!encoded.contains(QLatin1Char('\n')) ||
            encoded.count(QLatin1Char('\n')) == encoded.count(QStringLiteral("\r\n")));
    // One byte left over, as with 58 and 115, takes two fill characters.
    if (size % 3 == 1)
        QVERIFY(encoded.endsWith(QStringLiteral("==")));
    QCOMPARE(codec.DecodeToByteArray(encoded), Counting(size));
}

void TestBase64::encodesTextThroughTheCodePage_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("base64");
    // The single byte E9 gives 111010 and 010000, that is "6Q". In UTF-8 the letter would be two
    // bytes and encode differently.
    QTest::newRow("e acute is one byte") << QStringLiteral("\u00E9") << "6Q==";
    QTest::newRow("euro sign is 0x80") << QStringLiteral("\u20AC") << "gA==";
    QTest::newRow("outside the code page becomes ?") << QStringLiteral("\u0100") << "Pw==";
    QTest::newRow("mixed") << QStringLiteral("Gr\u00FC\u00DFe \u20AC") << "R3L832UggA==";
}

void TestBase64::encodesTextThroughTheCodePage() {
    QFETCH(QString, text);
    QFETCH(QString, base64);
    CBase64 codec;
    QCOMPARE(codec.EncodeString(text), base64);
    // The replaced character was encoded as "?", so the original can't come back from it.
    if (!text.contains(QChar(0x0100)))
        QCOMPARE(codec.DecodeToString(base64), text);
}

void TestBase64::decodingIgnoresLineBreaksAndFill_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("CR LF between groups") << "Zm9v\r\nYmFy" << QByteArray("foobar");
    QTest::newRow("CR LF inside a group") << "Zm\r\n9vYm\r\nFy" << QByteArray("foobar");
    QTest::newRow("= in the middle") << "Zm=9v=Ym==Fy" << QByteArray("foobar");
    QTest::newRow("= and CR LF everywhere") << "=\r\nZ=m\r\n9=v" << QByteArray("foo");
    // A blank and a lone LF are characters of value 0, as "A".
    QTest::newRow("blank counts as A") << "Zm 9v" << QByteArray::fromHex("66603d");
    // Z, m, A and 9 are 25, 38, 0 and 61, which join to 66 60 3D. The fifth character, v, is left
    // without a group and dropped.
    QTest::newRow("blank is the same as A") << "ZmA9v" << QByteArray::fromHex("66603d");
    // Only the pair CR LF is skipped, so a lone LF takes up a place in the group.
    QTest::newRow("lone LF counts as A") << "Zm\n9v" << QByteArray::fromHex("66603d");
    QTest::newRow("non-ASCII counts as A")
        << QStringLiteral("Zm\u00E99v") << QByteArray::fromHex("66603d");
}

void TestBase64::decodingIgnoresLineBreaksAndFill() {
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(CBase64().DecodeToByteArray(text), bytes);
}

void TestBase64::decodingSizesByCharactersLeft_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty") << "" << QByteArray();
    QTest::newRow("fill and line breaks only") << "==\r\n=" << QByteArray();
    // One character carries 6 bits, too few for a byte. Two carry 12 and give one byte, three
    // carry 18 and give two.
    QTest::newRow("one character") << "Z" << QByteArray();
    QTest::newRow("two characters: one byte") << "Zg" << QByteArray("f");
    QTest::newRow("three characters: two bytes") << "Zm8" << QByteArray("fo");
    QTest::newRow("five characters: the fifth is dropped") << "Zm9vY" << QByteArray("foo");
}

void TestBase64::decodingSizesByCharactersLeft() {
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(CBase64().DecodeToByteArray(text), bytes);
}

void TestBase64::everyByteValueSurvivesARoundTrip() {
    CBase64 codec;
    // 256 bytes become 86 groups or 344 characters, so the round trip also passes over four line
    // breaks.
    const QByteArray all = Counting(256);
    QCOMPARE(codec.DecodeToByteArray(codec.EncodeByteArray(all)), all);
    // The curly quotes lie outside Latin-1 but have single bytes in the code page, so they come
    // back unchanged.
    QCOMPARE(
        codec.DecodeToString(codec.EncodeString(QStringLiteral("Caf\u00E9 & \u201Cquotes\u201D"))),
        QStringLiteral("Caf\u00E9 & \u201Cquotes\u201D"));
}

QTEST_GUILESS_MAIN(TestBase64)
#include "tst_base64.moc"
