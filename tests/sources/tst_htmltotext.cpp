/*
 * Passes HTML fragments to HtmlToText and compares the plain text it returns, character by
 * character. The rows are independent pairs of input and expected output, so a new case needs only
 * a new row. They cover character references, white space, tags that make line breaks, content
 * that is dropped and markup that is never closed.
 */
#include "sources/HtmlToText.h"

#include <QtTest>

class TestHtmlToText : public QObject {
    Q_OBJECT

private slots:
    void convert_data();
    void convert();
};

void TestHtmlToText::convert_data() {
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("expected");

    QTest::newRow("tags removed, reference decoded") << "<b>Song</b> &amp; more"
                                                     << "Song & more";
    QTest::newRow("plain text unchanged") << "Band B"
                                          << "Band B";
    QTest::newRow("named references") << "&lt;&gt;&quot;&apos;&eacute;&Eacute;&euro;&hellip;"
                                      << QStringLiteral("<>\"'\u00e9\u00c9\u20ac\u2026");
    // U+00A0 is exempt from the collapsing that ordinary blanks get, so both stay.
    QTest::newRow("no-break space kept, not collapsed")
        << "a&nbsp;&nbsp;b" << QStringLiteral("a\u00a0\u00a0b");
    QTest::newRow("names keep their letter case") << "&AMP; &Amp;"
                                                  << "&AMP; &Amp;";
    // Hexadecimal 41 is 65, the letter A. The last reference has no semicolon and is still
    // decoded, unlike the named &amp without one in a later row.
    QTest::newRow("numeric references")
        << "&#233;&#xE9;&#X41;&#66" << QStringLiteral("\u00e9\u00e9AB");
    // 150 is byte 96 hexadecimal, an en dash in Windows-1252, and 128 is its euro sign.
    QTest::newRow("C1 numbers read as the code page")
        << "&#150;&#128;" << QStringLiteral("\u2013\u20ac");
    // Each bad number gives one replacement character; the last is too big for 32 bits and must
    // not wrap round to a valid one.
    QTest::newRow("outside Unicode, surrogates and zero")
        << "&#0;&#xD800;&#x110000;&#99999999999;" << QStringLiteral("\ufffd\ufffd\ufffd\ufffd");
    QTest::newRow("outside the basic plane") << "&#x1F600;" << QStringLiteral("\U0001F600");
    QTest::newRow("not references") << "&foo; &amp &#; &#x; & x"
                                    << "&foo; &amp &#; &#x; & x";
    QTest::newRow("white space runs collapse, ends trimmed") << "  a \r\n\t b  "
                                                             << "a b";
    QTest::newRow("blanks around tags") << "<i>a</i> <i>b</i>"
                                        << "a b";
    QTest::newRow("line-break tags") << "a<br>b<BR/>c<br />"
                                     << "a\r\nb\r\nc";
    QTest::newRow("blank before a line break dropped") << "a <br> b"
                                                       << "a\r\nb";
    // The end of one paragraph, the line feed and the start of the next give a single line break,
    // with none at either end of the text.
    QTest::newRow("paragraphs") << "<p>one</p>\n<p>two</p>"
                                << "one\r\ntwo";
    // A cell boundary gives a blank and a row boundary a line break.
    QTest::newRow("table cells and rows")
        << "<table><tr><td>a</td><td>b</td></tr><tr><th>c</th></tr></table>"
        << "a b\r\nc";
    // The > inside does not end the comment; only --> does.
    QTest::newRow("comment") << "a<!-- x > y -->b"
                             << "ab";
    // Here a<b is script text and must not be taken for a tag. Tag names match in any letter case.
    QTest::newRow("script and style dropped")
        << "a<script>if (a<b) x();</script>b<STYLE>p{}</style>c"
        << "abc";
    QTest::newRow("quoted > inside a tag") << "<a title=\"x>y\" alt='>'>link</a>"
                                           << "link";
    // A < opens a tag only with a fitting character right after it; a blank, a digit or > leaves
    // it as text.
    QTest::newRow("< that opens no tag") << "a < b, 1<2, <>"
                                         << "a < b, 1<2, <>";
    QTest::newRow("doctype and processing instruction") << "<!DOCTYPE html><?xml x?>x"
                                                        << "x";
    // In this and the next three rows the missing end drops everything from the opening < on.
    QTest::newRow("unclosed tag at the end") << "a<b"
                                             << "a";
    QTest::newRow("unclosed quote in a tag") << "a<b title=\"x>y"
                                             << "a";
    QTest::newRow("unclosed comment") << "a<!-- b"
                                      << "a";
    QTest::newRow("unclosed script") << "a<script>b"
                                     << "a";
    QTest::newRow("empty") << ""
                           << "";
}

void TestHtmlToText::convert() {
    QFETCH(QString, html);
    QFETCH(QString, expected);
    QCOMPARE(HtmlToText(html), expected);
}

QTEST_GUILESS_MAIN(TestHtmlToText)
#include "tst_htmltotext.moc"
