/*
 * Checks how seconds are turned into text by a numeric code and how such text is read back. When
 * writing, the ones digit of the code picks the layout, the tens digit the rounding and the
 * hundreds digit the treatment of leading zeros. When reading, the layout digit decides which
 * fields are expected. Both directions run from tables, and a last slot joins them in a round
 * trip.
 */
#include "core/TimeText.h"

#include <QtTest>

// Time texts written and read by format code.
class TimeTextTest : public QObject {
    Q_OBJECT

private slots:
    void formats_data() {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("expected");
        // Rounding by the tens digit.
        QTest::newRow("half rounds to even up") << 3725.5 << 2 << "01:02:06";
        // 3724.5 and 3725.5 lie halfway between two seconds and go to the even one, 3724 and 3726.
        QTest::newRow("half rounds to even down") << 3724.5 << 2 << "01:02:04";
        QTest::newRow("no rounding") << 3725.5 << 12 << "01:02:05";
        QTest::newRow("raised to next second") << 3725.2 << 22 << "01:02:06";
        QTest::newRow("whole value not raised") << 3725.0 << 22 << "01:02:05";
        QTest::newRow("tens 3 cuts") << 3725.9 << 32 << "01:02:05";
        // Layouts.
        QTest::newRow("mm:ss.hh") << 65.25 << 0 << "01:05.25";
        QTest::newRow("hh:mm:ss.hh") << 3725.5 << 1 << "01:02:05.50";
        QTest::newRow("layouts 0/1 never rounded") << 59.996 << 0 << "00:59.00";
        // 3725 seconds are 1:02:05; this layout has no hour field, so the hour is dropped and not
        // added to the minutes.
        QTest::newRow("hours lost in mm:ss") << 3725.0 << 3 << "02:05";
        QTest::newRow("hh:mm") << 3725.0 << 4 << "01:02";
        QTest::newRow("layout 7 as mm:ss") << 65.0 << 7 << "01:05";
        QTest::newRow("zero") << 0.0 << 2 << "00:00:00";
        QTest::newRow("end of day") << 86400.0 << 2 << "24:00:00";
        // Rounding gives 86400, which still counts as in range and is written as hour 24, not as
        // 00:00:00.
        QTest::newRow("rounded up to end of day") << 86399.5 << 2 << "24:00:00";
        // Out of range.
        QTest::newRow("negative") << -1.0 << 2 << "--:--:--";
        QTest::newRow("beyond a day") << 90000.0 << 3 << "--:--";
        QTest::newRow("beyond a day with hundredths") << 90000.0 << 1 << "--:--:--.--";
        QTest::newRow("not a number")
            << std::numeric_limits<double>::quiet_NaN() << 2 << "--:--:--";
        // Dashes are no leading zeros, so the blanking styles leave them alone.
        QTest::newRow("dashes kept at 200") << -5.0 << 202 << "--:--:--";
        // Blank field styles.
        QTest::newRow("103") << 65.0 << 103 << " 1:05";
        QTest::newRow("203") << 65.0 << 203 << " 1:05";
        // Zeros turn blank up to the first other digit: 00:05 becomes two blanks, the colon and "
        // 5". In 01:05 the zero of the seconds follows a 1 and stays.
        QTest::newRow("203 seconds only") << 5.0 << 203 << "  : 5";
        QTest::newRow("203 nothing") << 0.4 << 203 << "  ";
        QTest::newRow("102 keeps blank hours") << 65.0 << 102 << "  : 1:05";
        // With code 102 an empty hour field keeps its blanks and colon, which holds the width; 202
        // removes both.
        QTest::newRow("202 drops blank hours") << 65.0 << 202 << " 1:05";
        QTest::newRow("202 with hours") << 3725.0 << 202 << " 1:02:05";
        QTest::newRow("100 below a second") << 0.25 << 100 << "  :  .25";
        QTest::newRow("100 from a second") << 1.05 << 100 << "  : 1.05";
    }
    void formats() {
        QFETCH(double, seconds);
        QFETCH(int, code);
        QFETCH(QString, expected);
        QCOMPARE(FormatTimeText(seconds, code), expected);
    }

    void parses_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("code");
        QTest::addColumn<float>("expected");
        QTest::newRow("hh:mm:ss") << "01:02:03" << 2 << 3723.0f;
        // Fields are read at offsets 0, 3 and 6, not split at the colons. Here offset 3 holds
        // ":3", which counts as 0, so just the hour is left.
        QTest::newRow("fixed positions") << "1:2:3" << 2 << 3600.0f;
        QTest::newRow("mm:ss.hh") << "01:05.25" << 0 << 65.25f;
        QTest::newRow("hh:mm:ss.hh") << "01:02:03.50" << 1 << 3723.5f;
        QTest::newRow("mm:ss") << "02:05" << 3 << 125.0f;
        QTest::newRow("hh:mm") << "01:02" << 4 << 3720.0f;
        QTest::newRow("blanks trimmed") << "  01:02:03  " << 2 << 3723.0f;
        QTest::newRow("missing fields read 0") << "01" << 2 << 3600.0f;
        // Writing treats layout 7 as mm:ss, but reading does not accept it.
        QTest::newRow("layout 7 gives 0") << "01:02:03" << 7 << 0.0f;
        QTest::newRow("tens digit ignored") << "01:02:03" << 12 << 3723.0f;
        // Folding -8 into a positive digit would give layout 2 and 3723 seconds, so the sign must
        // survive.
        QTest::newRow("negative code gives 0") << "01:02:03" << -8 << 0.0f;
        QTest::newRow("empty") << "" << 2 << 0.0f;
        QTest::newRow("garbage") << "ab:cd:ef" << 2 << 0.0f;
    }
    void parses() {
        QFETCH(QString, text);
        QFETCH(int, code);
        QFETCH(float, expected);
        QCOMPARE(ParseTimeText(text, code), expected);
    }

    void roundTripsEveryWholeSecond() {
        // A step of 37 is below 60 and shares no factor with it, so the samples reach every hour,
        // minute and second value without testing all 86400 seconds.
        for (int s = 0; s < 86400; s += 37)
            QCOMPARE(ParseTimeText(FormatTimeText(s, 2), 2), float(s));
    }
};

QTEST_GUILESS_MAIN(TimeTextTest)
#include "tst_timetext.moc"
