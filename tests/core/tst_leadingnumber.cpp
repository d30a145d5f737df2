/*
 * Checks how LeadingNumber turns the start of a text into a double, and how RoundToLong and
 * RoundToInteger bring a double into the 32-bit and 16-bit ranges. Each check is a pair of slots:
 * the one ending in _data fills a table, and QtTest runs its partner once per row, fetching the
 * columns by name. The rows share no state, so their order does not matter.
 */
#include "core/LeadingNumber.h"

#include <QtTest>

#include <limits>

// The rule by which every text becomes a number.
class LeadingNumberTest : public QObject {
    Q_OBJECT

private slots:
    void readsTheLeadingNumber_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("expected");
        QTest::newRow("integer") << "42" << 42.0;
        QTest::newRow("stops at a letter") << "12abc" << 12.0;
        QTest::newRow("blanks anywhere") << " 1 2 . 5 " << 12.5;
        // Tabs and line feeds are skipped like blanks, so the digits around them join up: -3 and 4
        // read as -34. A carriage return ends the number instead, as the next row shows.
        QTest::newRow("tabs and line feeds") << "\t-3\n4" << -34.0;
        QTest::newRow("carriage return stops") << "1\r2" << 1.0;
        QTest::newRow("plus sign") << "+5" << 5.0;
        QTest::newRow("minus fraction") << "-.5" << -0.5;
        QTest::newRow("point whatever the locale") << "3.25" << 3.25;
        QTest::newRow("comma is no decimal point") << "3,25" << 3.0;
        QTest::newRow("second point stops") << "1.2.3" << 1.2;
        QTest::newRow("trailing point") << "7." << 7.0;
        QTest::newRow("exponent") << "1E3" << 1000.0;
        QTest::newRow("lower-case exponent") << "2.5e-1" << 0.25;
        QTest::newRow("signed exponent then junk") << "1E+2x" << 100.0;
        QTest::newRow("exponent without digits") << "4E" << 4.0;
        QTest::newRow("double sign") << "--5" << 0.0;
        QTest::newRow("sign only") << "-" << 0.0;
        QTest::newRow("point only") << "." << 0.0;
        QTest::newRow("hex") << "&HFF" << 255.0;
        QTest::newRow("hex lower-case digits") << "&Hff" << 255.0;
        QTest::newRow("hex stops at non-digit") << "&H4G" << 4.0;
        QTest::newRow("hex after blanks") << "  &H10" << 16.0;
        QTest::newRow("hex without digits") << "&H" << 0.0;
        QTest::newRow("hex is a whole number") << "&H1.8" << 1.0;
        QTest::newRow("no number") << "abc" << 0.0;
        QTest::newRow("empty") << "" << 0.0;
        QTest::newRow("overflow reads as 0") << "1E999" << 0.0;
    }
    void readsTheLeadingNumber() {
        QFETCH(QString, text);
        QFETCH(double, expected);
        // QCOMPARE allows doubles a tiny relative difference, which shrinks to nothing at zero:
        // the rows expecting 0.0 need exactly zero.
        QCOMPARE(LeadingNumber(text), expected);
    }

    void roundsToWholeNumbers_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<qint32>("asLong");
        QTest::addColumn<qint16>("asInteger");
        // The type of each value must match its column, hence the qint16 casts; a bare literal is
        // an int and fits only the qint32 column.
        QTest::newRow("half to even down") << 2.5 << 2 << qint16(2);
        QTest::newRow("half to even up") << 3.5 << 4 << qint16(4);
        QTest::newRow("negative half") << -2.5 << -2 << qint16(-2);
        QTest::newRow("plain") << 2.6 << 3 << qint16(3);
        // The two results part here: 40000 fits in 32 bits, while the 16-bit result stops at its
        // limit instead of wrapping round to -25536.
        QTest::newRow("beyond 16 bits") << 40000.0 << 40000 << qint16(32767);
        QTest::newRow("beyond 32 bits")
            << 1e12 << std::numeric_limits<qint32>::max() << qint16(32767);
        QTest::newRow("far below") << -1e12 << std::numeric_limits<qint32>::min() << qint16(-32768);
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << 0 << qint16(0);
    }
    void roundsToWholeNumbers() {
        QFETCH(double, value);
        QFETCH(qint32, asLong);
        QFETCH(qint16, asInteger);
        QCOMPARE(RoundToLong(value), asLong);
        QCOMPARE(RoundToInteger(value), asInteger);
    }
};

QTEST_GUILESS_MAIN(LeadingNumberTest)
#include "tst_leadingnumber.moc"
