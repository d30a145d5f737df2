/*
 * Checks the conversion between RTF and plain text with tables of short inputs. Reading is
 * compared with exact text, including input that is cut short or has unbalanced braces. Writing is
 * checked for the exact body that follows the header. The round trip then joins both directions,
 * so an escape that the writer makes and the reader misses shows up there. No state passes from
 * one row to the next.
 */
#include "platform/richtext/RtfCodec.h"

#include <QtTest>

// Qt Test runs each private slot as a test. A slot ending in _data fills the table for the slot of
// the same name, which then runs once for each row.
class TestRtfCodec : public QObject {
    Q_OBJECT

private slots:
    void toPlainText_data();
    void toPlainText();
    void fromPlainText_data();
    void fromPlainText();
    void roundTrip_data();
    void roundTrip();
    void isDocument_data();
    void isDocument();
};

void TestRtfCodec::toPlainText_data() {
    QTest::addColumn<QString>("rtf");
    QTest::addColumn<QString>("expected");

    QTest::newRow("plain words") << "{\\rtf1 Hello}"
                                 << "Hello";
    // The font and colour tables hold words such as "Arial;" that must not reach the text. The
    // final \par has just a source line break and the closing brace after it, so it adds no line
    // break to the result.
    QTest::newRow("tables skipped, paragraphs")
        << "{\\rtf1\\ansi{\\fonttbl{\\f0\\fswiss Arial;}}{\\colortbl;\\red0\\green0\\blue0;}"
           "\\f0\\fs20 Hi\\par There\\par\r\n}"
        << "Hi\r\nThere";
    QTest::newRow("stylesheet and info skipped")
        << "{\\rtf1{\\stylesheet{\\s0 Normal;}}{\\info{\\title T}{\\author A}}Body}"
        << "Body";
    QTest::newRow("starred destination skipped")
        << "{\\rtf1{\\*\\generator Writer 1.0;}{\\*\\unknownthing x}Text}"
        << "Text";
    QTest::newRow("formatting groups keep their text") << "{\\rtf1{\\b bold} {\\i it}}"
                                                       << "bold it";
    QTest::newRow("line break") << "{\\rtf1 a\\line b}"
                                << "a\r\nb";
    QTest::newRow("tab") << "{\\rtf1 a\\tab b}"
                         << "a\tb";
    QTest::newRow("escaped characters") << "{\\rtf1 a\\{b\\}c\\\\d}"
                                        << "a{b}c\\d";
    QTest::newRow("hex byte, windows-1252")
        << "{\\rtf1 caf\\'e9 \\'80}" << QStringLiteral("caf\u00e9 \u20ac");
    QTest::newRow("hex digits in upper case") << "{\\rtf1 \\'E9}" << QStringLiteral("\u00e9");
    QTest::newRow("unicode with fallback") << "{\\rtf1 \\u8364?x}" << QStringLiteral("\u20acx");
    // The parameter is a signed 16-bit number: -3 + 65536 = 65533, which is U+FFFD.
    QTest::newRow("negative unicode") << "{\\rtf1 \\u-3?}" << QStringLiteral("\ufffd");
    QTest::newRow("fallback of two") << "{\\rtf1\\uc2 \\u8364 xyz}" << QStringLiteral("\u20acz");
    // The four characters \'80 count as a single fallback character, so the a after them is text.
    QTest::newRow("fallback as hex byte") << "{\\rtf1 \\u8364\\'80a}" << QStringLiteral("\u20aca");
    // Three characters are due to be skipped, but the opening brace ends the skipping, so both x
    // and y survive.
    QTest::newRow("fallback stops at a group")
        << "{\\rtf1\\uc3 \\u8364{x}y}" << QStringLiteral("\u20acxy");
    QTest::newRow("uc scoped to its group")
        << "{\\rtf1{\\uc0 \\u8364}\\u8364?a}" << QStringLiteral("\u20ac\u20aca");
    // The two halves arrive as separate words: -10188 + 65536 = 0xD834 and -8930 + 65536 = 0xDD1E,
    // which together make U+1D11E.
    QTest::newRow("surrogate pair")
        << "{\\rtf1 \\u-10188?\\u-8930?}" << QStringLiteral("\U0001D11E");
    QTest::newRow("quotes and dashes")
        << "{\\rtf1 \\lquote a\\rquote \\ldblquote b\\rdblquote \\endash \\emdash \\bullet}"
        << QStringLiteral("\u2018a\u2019\u201cb\u201d\u2013\u2014\u2022");
    // The optional hyphen \- leaves nothing in the text, while \_ becomes an ordinary hyphen.
    QTest::newRow("symbols") << "{\\rtf1 a\\~b\\-c\\_d}" << QStringLiteral("a\u00a0bc-d");
    QTest::newRow("source line breaks ignored") << "{\\rtf1 a\r\nb\nc}"
                                                << "abc";
    QTest::newRow("escaped line break is a paragraph") << "{\\rtf1 a\\\r\nb}"
                                                       << "a\r\nb";
    // A paragraph mark at the very end closes its paragraph without opening another, so two marks
    // give one line break.
    QTest::newRow("last paragraph is the end") << "{\\rtf1 a\\par\\par}"
                                               << "a\r\n";
    QTest::newRow("paragraph before formatting only") << "{\\rtf1 a\\par \\b\\i }"
                                                      << "a";
    QTest::newRow("paragraph marks then text") << "{\\rtf1 \\par\\par a}"
                                               << "\r\n\r\na";
    // The first blank ends \b and belongs to it; the second is text.
    QTest::newRow("delimiter blank eaten once") << "{\\rtf1\\b  two}"
                                                << " two";
    // The count covers the three characters "x}{" after the delimiter blank. Taken as syntax,
    // those braces would end the document before the b.
    QTest::newRow("binary data may hold braces") << "{\\rtf1 a\\bin3 x}{b}"
                                                 << "ab";
    QTest::newRow("binary data inside") << "{\\rtf1 a{\\bin3 xyz}b}"
                                        << "ab";
    QTest::newRow("text after the document ignored") << "{\\rtf1 x}trailing"
                                                     << "x";
    QTest::newRow("unterminated document") << "{\\rtf1 open"
                                           << "open";
    QTest::newRow("backslash at the end") << "{\\rtf1 a\\"
                                          << "a";
    // With no digits left, the byte reads as zero. The literal keeps its embedded NUL, so a
    // two-character string is expected here and not just "a".
    QTest::newRow("hex byte cut short") << "{\\rtf1 a\\'" << QStringLiteral("a\u0000");
    // Without a number there is no character to write and no fallback to skip, so the b must not
    // be swallowed.
    QTest::newRow("unicode without number") << "{\\rtf1 a\\u b}"
                                            << "ab";
    QTest::newRow("huge parameter") << "{\\rtf1 \\fs99999999999999999999 a}"
                                    << "a";
    QTest::newRow("closing braces only") << "}}}"
                                         << "";
    // None of the 10000 groups is closed, so this tests the depth the reader can hold. It also
    // shows that text is read without an \rtf1 header.
    QTest::newRow("deep nesting") << QString(10000, QLatin1Char('{')) + "x"
                                  << "x";
    QTest::newRow("empty") << ""
                           << "";
}

void TestRtfCodec::toPlainText() {
    QFETCH(QString, rtf);
    QFETCH(QString, expected);
    QCOMPARE(Rtf::ToPlainText(rtf), expected);
}

void TestRtfCodec::fromPlainText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("body");

    QTest::newRow("ascii") << "Hello"
                           << " Hello\\par";
    QTest::newRow("braces and backslash") << "{a}\\"
                                          << " \\{a\\}\\\\\\par";
    QTest::newRow("code page character") << QStringLiteral("\u00e9\u20ac") << " \\'e9\\'80\\par";
    QTest::newRow("outside the code page") << QStringLiteral("\u0101") << " \\u257?\\par";
    // 0xFF01 is 65281, above the signed 16-bit range, so it is written as 65281 - 65536 = -255.
    QTest::newRow("above 0x7FFF negative") << QStringLiteral("\uff01") << " \\u-255?\\par";
    QTest::newRow("tab") << "a\tb"
                         << " a\\tab b\\par";
    QTest::newRow("control character") << QStringLiteral("\u0001") << " \\'01\\par";
    // CR LF must count as one break, not two. The last line gets its own \par as well, which the
    // reader drops again.
    QTest::newRow("every line break kind") << "a\r\nb\nc\rd"
                                           << " a\\par\r\nb\\par\r\nc\\par\r\nd\\par";
}

void TestRtfCodec::fromPlainText() {
    QFETCH(QString, text);
    QFETCH(QString, body);
    const QString rtf = Rtf::FromPlainText(text);
    QVERIFY(Rtf::IsDocument(rtf));
    // Each body starts with the blank that ends \fs20, so the text's own leading blanks come after
    // it and survive a read.
    QVERIFY2(rtf.contains("\\fs20" + body + "\r\n}"), qPrintable(rtf));
    // Escaped braces are text and are subtracted, which leaves the braces that open and close
    // groups.
    QCOMPARE(rtf.count(QLatin1Char('{')) - rtf.count(QStringLiteral("\\{")),
             rtf.count(QLatin1Char('}')) - rtf.count(QStringLiteral("\\}")));
}

void TestRtfCodec::roundTrip_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("words") << "Hello world"
                           << "Hello world";
    QTest::newRow("leading and trailing blanks") << "  a  "
                                                 << "  a  ";
    QTest::newRow("special characters") << "{x}\\y"
                                        << "{x}\\y";
    QTest::newRow("lines") << "one\r\ntwo"
                           << "one\r\ntwo";
    QTest::newRow("line feeds become CR LF") << "one\ntwo\rthree"
                                             << "one\r\ntwo\r\nthree";
    // Written as two paragraphs with two marks. The reader drops the break of the last mark, so
    // the one typed break remains.
    QTest::newRow("trailing line break kept") << "a\r\n"
                                              << "a\r\n";
    QTest::newRow("empty lines") << "\r\n\r\n"
                                 << "\r\n\r\n";
    QTest::newRow("tabs") << "\ta\t"
                          << "\ta\t";
    QTest::newRow("western letters") << QStringLiteral("Caf\u00e9 \u00fc\u00df \u2026 \u20ac")
                                     << QStringLiteral("Caf\u00e9 \u00fc\u00df \u2026 \u20ac");
    QTest::newRow("other scripts")
        << QStringLiteral("\u0101 \u4e2d \U0001D11E") << QStringLiteral("\u0101 \u4e2d \U0001D11E");
}

void TestRtfCodec::roundTrip() {
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(Rtf::ToPlainText(Rtf::FromPlainText(text)), expected);
}

void TestRtfCodec::isDocument_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("expected");

    QTest::newRow("document") << "{\\rtf1\\ansi x}" << true;
    QTest::newRow("plain text") << "Hello" << false;
    // The signature has to stand at position 0; leading blanks are not skipped.
    QTest::newRow("leading blank") << " {\\rtf1 x}" << false;
    QTest::newRow("other group") << "{\\pict x}" << false;
    QTest::newRow("empty") << "" << false;
}

void TestRtfCodec::isDocument() {
    QFETCH(QString, text);
    QFETCH(bool, expected);
    QCOMPARE(Rtf::IsDocument(text), expected);
}

// These tests need no windows, so a core application is enough. The .moc include below is needed
// because the Q_OBJECT class is declared in a source file.
QTEST_GUILESS_MAIN(TestRtfCodec)
#include "tst_rtfcodec.moc"
