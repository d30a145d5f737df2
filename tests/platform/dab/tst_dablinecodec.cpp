/*
 * Checks the text layer beneath the DAB controls without opening a socket: escaping fields,
 * building and splitting lines, cutting lines out of received bytes, and the log-on proof.
 * Outgoing text becomes a line through encodeLine; incoming bytes are cut by DabLineReader,
 * decoded from UTF-8 by decodeLine and split by fieldsOf, which also undoes the escapes. The
 * expected forms are mostly written out as literals, so a mistake made alike in both directions
 * would still be caught.
 */
#include "platform/dab/DabAuth.h"
#include "platform/dab/DabLineCodec.h"
#include "platform/dab/DabLineReader.h"
#include "platform/dab/DabProtocol.h"

#include <QTest>

class TestDabLineCodec : public QObject {
    Q_OBJECT

private slots:
    void escapesAndUnescapes_data();
    void escapesAndUnescapes();
    void rejectsBrokenEscapes_data();
    void rejectsBrokenEscapes();
    void encodesLinesWithBlankEscapedFields();
    void splitsFields_data();
    void splitsFields();
    void rejectsInvalidUtf8();
    void readerCutsLinesAcrossChunks();
    void readerBoundsLineLength_data();
    void readerBoundsLineLength();
    void proofMatchesTheDocumentedFormula();
    void proofDependsOnEveryInput_data();
    void proofDependsOnEveryInput();
    void challengesAreFreshHex();
};

// Each text has two escaped forms. The last field of a line may keep its blanks, since it runs to
// the line end; in an inner field a blank would end the field, so it becomes \s.
void TestDabLineCodec::escapesAndUnescapes_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("lastField");
    QTest::addColumn<QString>("innerField");
    QTest::newRow("plain") << "Now playing"
                           << "Now playing"
                           << "Now\\splaying";
    QTest::newRow("CR LF") << "line1\r\nline2"
                           << "line1\\r\\nline2"
                           << "line1\\r\\nline2";
    // The backslash introduces every escape, so it has to be doubled itself.
    QTest::newRow("backslash") << "a\\b"
                               << "a\\\\b"
                               << "a\\\\b";
    // Typed as a backslash and an n, it goes out with the backslash doubled. Read back, the pair
    // gives one backslash and the n stays a letter, so no line break appears.
    QTest::newRow("escape look-alike") << "\\n is not a break"
                                       << "\\\\n is not a break"
                                       << "\\\\n\\sis\\snot\\sa\\sbreak";
    QTest::newRow("tab") << "a\tb"
                         << "a\\tb"
                         << "a\\tb";
    // Controls without a letter of their own are written as \x and two hex digits. The plain x
    // between them must pass through untouched.
    QTest::newRow("other controls") << QString::fromUtf8("\x01x\x7f") << "\\x01x\\x7f"
                                    << "\\x01x\\x7f";
    // Built from a QChar because a C string literal would end at the NUL and give an empty text.
    QTest::newRow("NUL") << QString(QChar(0)) << "\\x00"
                         << "\\x00";
    // Letters beyond ASCII are not escaped. The last character lies outside the 16-bit range, so
    // it takes two QChars that have to stay together.
    QTest::newRow("non-ASCII") << QString::fromUtf8("Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xB5")
                               << QString::fromUtf8("Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xB5")
                               << QString::fromUtf8(
                                      "Caf\xC3\xA9\\s\xE2\x82\xAC\\s\xF0\x9F\x8E\xB5");
    QTest::newRow("empty") << ""
                           << ""
                           << "";
}

void TestDabLineCodec::escapesAndUnescapes() {
    QFETCH(QString, text);
    QFETCH(QString, lastField);
    QFETCH(QString, innerField);
    QCOMPARE(DabLineCodec::escape(text), lastField);
    QCOMPARE(DabLineCodec::escape(text, true), innerField);
    // One unescape serves both forms, so a reader need not know where the field stood. The
    // optional keeps a failure apart from a text that is really empty.
    QCOMPARE(DabLineCodec::unescape(lastField), std::optional<QString>(text));
    QCOMPARE(DabLineCodec::unescape(innerField), std::optional<QString>(text));
}

// Rejected input gives no value at all, not a partly decoded text.
void TestDabLineCodec::rejectsBrokenEscapes_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("cut off") << "ends with \\";
    QTest::newRow("unknown letter") << "\\q";
    // \x needs exactly two digits; with one, the text ends too early.
    QTest::newRow("short hex") << "\\x4";
    QTest::newRow("bad hex") << "\\xZZ";
    // Raw controls are refused on reading because escape would have written them as \n, \t or
    // \x7f.
    QTest::newRow("raw LF") << "a\nb";
    QTest::newRow("raw TAB") << "a\tb";
    QTest::newRow("raw DEL") << QString::fromUtf8("a\x7f");
}

void TestDabLineCodec::rejectsBrokenEscapes() {
    QFETCH(QString, text);
    QVERIFY(!DabLineCodec::unescape(text));
}

void TestDabLineCodec::encodesLinesWithBlankEscapedFields() {
    // Without fields there is no blank after the word; "PING " would be a different line.
    QCOMPARE(DabLineCodec::encodeLine(QStringLiteral("PING")), QByteArray("PING\n"));
    // "studio pc" is an inner field and becomes studio\spc, while the last field keeps its blank.
    // The LF in its text turns into \n, so the one real LF is the line end.
    QCOMPARE(DabLineCodec::encodeLine(QStringLiteral("LOGON"),
                                      {QStringLiteral("1"), QStringLiteral("studio pc"),
                                       QString::fromUtf8("Radio \xC3\xA9\n")}),
             QByteArray("LOGON 1 studio\\spc Radio \xC3\xA9\\n\n"));
}

void TestDabLineCodec::splitsFields_data() {
    QTest::addColumn<QString>("line");
    // The number of fields the caller expects; it decides where splitting stops.
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QStringList>("fields");
    // With three fields wanted, the third takes the rest of the line, blank included: "Radio 1".
    // The \s in the second is turned back into a blank after the split.
    QTest::newRow("log-on") << "LOGON 1 my\\spc Radio 1" << 3 << true
                            << QStringList{"1", "my pc", "Radio 1"};
    QTest::newRow("bare word") << "PING" << 0 << true << QStringList{};
    // A word that takes no fields must stand alone, so extra text makes the line invalid.
    QTest::newRow("bare word with more") << "PING now" << 0 << false << QStringList{};
    QTest::newRow("field missing") << "AUTH" << 1 << false << QStringList{};
    // The blank after DLS announces a field, here an empty one. AUTH above has no blank and
    // therefore no field.
    QTest::newRow("empty last field") << "DLS " << 1 << true << QStringList{""};
    QTest::newRow("too few fields") << "LOGON 1 pc" << 3 << false << QStringList{};
    // One broken escape makes the whole line invalid; no fields are handed out.
    QTest::newRow("broken escape") << "DLS bad\\q" << 1 << false << QStringList{};
}

void TestDabLineCodec::splitsFields() {
    QFETCH(QString, line);
    QFETCH(int, count);
    QFETCH(bool, valid);
    QFETCH(QStringList, fields);
    const auto split = DabLineCodec::fieldsOf(line, count);
    QCOMPARE(split.has_value(), valid);
    // The optional may be read only when it holds a value, so invalid rows end here.
    if (valid)
        QCOMPARE(*split, fields);
}

void TestDabLineCodec::rejectsInvalidUtf8() {
    // C3 needs a continuation byte and 28 is none. The length of 6 is the four bytes of "DLS "
    // plus these two.
    QVERIFY(!DabLineCodec::decodeLine(QByteArray("DLS \xC3\x28", 6)));
    // E9 is the accented letter in Latin-1, but on its own it is no valid UTF-8.
    QVERIFY(!DabLineCodec::decodeLine(QByteArray("DLS caf\xE9", 8)));
    QCOMPARE(DabLineCodec::decodeLine("DLS caf\xC3\xA9"),
             std::optional<QString>(QString::fromUtf8("DLS caf\xC3\xA9")));
}

void TestDabLineCodec::readerCutsLinesAcrossChunks() {
    DabLineReader reader;
    // Half a line gives nothing yet; the bytes wait for the rest.
    reader.append("PI");
    QVERIFY(!reader.takeLine());
    // One chunk finishes PING, brings a whole line and starts a third. The CR before the LF is
    // dropped as part of the line end, but the CR between a and b is kept as content. "AC" stays
    // buffered until "K" and an LF arrive.
    reader.append("NG\r\nDLS a\rb\nAC");
    QCOMPARE(reader.takeLine(), std::optional<QByteArray>("PING"));
    QCOMPARE(reader.takeLine(), std::optional<QByteArray>("DLS a\rb"));
    QVERIFY(!reader.takeLine());
    reader.append("K\n");
    QCOMPARE(reader.takeLine(), std::optional<QByteArray>("ACK"));
    QVERIFY(!reader.overflowed());
}

void TestDabLineCodec::readerBoundsLineLength_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("overflows");
    // Rows are built from the constant, so they still sit on the boundary if it changes.
    const int max = DabProtocol::kMaxLineBytes;
    QTest::newRow("longest line") << QByteArray(max, 'x') + "\n" << false;
    // The CR belongs to the line end and does not count towards the limit.
    QTest::newRow("longest line with CR") << QByteArray(max, 'x') + "\r\n" << false;
    QTest::newRow("one byte over") << QByteArray(max + 1, 'x') + "\n" << true;
    // Without an LF, max + 1 bytes could still be a longest line whose CR has come and whose LF
    // has not; max + 2 bytes cannot.
    QTest::newRow("no line end at all") << QByteArray(max + 2, 'x') << true;
}

void TestDabLineCodec::readerBoundsLineLength() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, overflows);
    DabLineReader reader;
    reader.append(bytes);
    const auto line = reader.takeLine();
    QCOMPARE(reader.overflowed(), overflows);
    QCOMPARE(line.has_value(), !overflows);
    // Once over the limit, later lines are not trusted either.
    reader.append("PING\n");
    QCOMPARE(reader.takeLine().has_value(), !overflows);
}

void TestDabLineCodec::proofMatchesTheDocumentedFormula() {
    // HMAC-SHA256 worked out independently of this code.
    const QString challenge =
        QStringLiteral("00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff");
    // A fixed result also catches a change that both ends would share, which a comparison of
    // response with verify would miss. The non-ASCII letter in the password fixes its encoding as
    // well.
    QCOMPARE(DabAuth::response(challenge, QStringLiteral("Radio 1"),
                               QString::fromUtf8("p\xC3\xA4ssword")),
             QStringLiteral("fcf68057896a972267193cadac26d3e3efc932c5da9e69cde457fc3ced705285"));
}

void TestDabLineCodec::proofDependsOnEveryInput_data() {
    QTest::addColumn<QString>("challenge");
    QTest::addColumn<QString>("service");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("accepted");
    const QString challenge(64, QLatin1Char('a'));
    QTest::newRow("right") << challenge << "Radio1"
                           << "secret" << true;
    // Differs in the case of one letter, as does the service in the next row.
    QTest::newRow("wrong password") << challenge << "Radio1"
                                    << "Secret" << false;
    QTest::newRow("other service") << challenge << "radio1"
                                   << "secret" << false;
    QTest::newRow("other challenge") << QString(64, QLatin1Char('b')) << "Radio1"
                                     << "secret" << false;
}

void TestDabLineCodec::proofDependsOnEveryInput() {
    QFETCH(QString, challenge);
    QFETCH(QString, service);
    QFETCH(QString, password);
    QFETCH(bool, accepted);
    // The proof is made once for fixed inputs and then checked against the inputs of the row, so
    // in each refused row exactly one input differs.
    const QString answer = DabAuth::response(QString(64, QLatin1Char('a')),
                                             QStringLiteral("Radio1"), QStringLiteral("secret"));
    QCOMPARE(DabAuth::verify(challenge, service, password, answer), accepted);
    // One digit short of 64, the proof must fail even in the row where all else is right; a
    // matching beginning is not enough.
    QVERIFY(!DabAuth::verify(challenge, service, password, answer.left(63)));
}

void TestDabLineCodec::challengesAreFreshHex() {
    const QString first = DabAuth::newChallenge();
    const QString second = DabAuth::newChallenge();
    QVERIFY(DabAuth::isChallenge(first));
    QVERIFY(DabAuth::isChallenge(second));
    // A repeated challenge would let an old proof be used again.
    QVERIFY(first != second);
    // The form is strict: lower-case digits, and 63 of them are too few.
    QVERIFY(!DabAuth::isChallenge(first.toUpper()));
    QVERIFY(!DabAuth::isChallenge(first.left(63)));
}

// These tests need neither sockets nor a display. The .moc include follows because the Q_OBJECT
// class is defined in this .cpp.
QTEST_GUILESS_MAIN(TestDabLineCodec)
#include "tst_dablinecodec.moc"
