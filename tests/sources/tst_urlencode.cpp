/*
 * Pins the output of URLEncode row by row: encode_data() fills a table of text, form flag and
 * expected result, and Qt Test runs encode() once for each row of it.
 */
#include "sources/URLEncode.h"

#include <QtTest>

class TestURLEncode : public QObject {
    Q_OBJECT

private slots:
    void encode_data();
    void encode();
};

void TestURLEncode::encode_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("formEncoding");
    QTest::addColumn<QString>("expected");

    QTest::newRow("empty") << "" << true << "";
    QTest::newRow("letters and digits") << "AZaz09" << true << "AZaz09";
    QTest::newRow("space, form") << "a b" << true << "a+b";
    // Without the form flag the space is left as it is, not turned into %20.
    QTest::newRow("space, plain") << "a b" << false << "a b";
    QTest::newRow("ampersand") << "&" << true << "%26";
    QTest::newRow("dot") << "." << true << "%2E";
    QTest::newRow("unreserved marks too") << "-_.~" << true << "%2D%5F%2E%7E";
    QTest::newRow("plus and percent") << "+%" << true << "%2B%25";
    QTest::newRow("control characters") << "\r\n\t" << true << "%0D%0A%09";
    QTest::newRow("latin-1 letter") << QStringLiteral("\u00e9") << true << "%E9";
    // One code page byte is expected, where UTF-8 would give %E2%82%AC.
    QTest::newRow("euro, code page byte 80") << QStringLiteral("\u20ac") << true << "%80";
    QTest::newRow("no-break space") << QStringLiteral("\u00a0") << true << "%A0";
    QTest::newRow("outside the code page") << QStringLiteral("\u0101") << true << "%3F";
    // U+1D11E takes two UTF-16 units in a QString, so replacing unit by unit would give a%3F%3Fb.
    QTest::newRow("outside the basic plane, one ?")
        << QStringLiteral("a\U0001D11Eb") << true << "a%3Fb";
}

void TestURLEncode::encode() {
    QFETCH(QString, text);
    QFETCH(bool, formEncoding);
    QFETCH(QString, expected);
    QCOMPARE(URLEncode(text, formEncoding), expected);
}

QTEST_GUILESS_MAIN(TestURLEncode)
#include "tst_urlencode.moc"
