// Window sizes in twips follow the window's font, as dialog units do.
#include "core/windows/TwipsScale.h"

#include <QApplication>
#include <QFontMetrics>
#include <QtTest>

// Converts between twips and pixels on three kinds of scale: one built without a font, scales
// built from fonts of 10 and 20 pixels, and one built from the application's font. Without a font
// 15 twips make a pixel, and the fonted scales are measured against their own QFontMetrics, so no
// result depends on the machine's fonts. The last test holds the height of compact rows between
// two bounds taken from the same metrics.
class TestTwipsScale : public QObject {
    Q_OBJECT

private slots:
    void designFontIsFifteenTwipsAPixel_data();
    void designFontIsFifteenTwipsAPixel();
    void scaleFollowsTheFont();
    void pixelsConvertBack();
    void compactRowsHoldTheirText();
};

void TestTwipsScale::designFontIsFifteenTwipsAPixel_data() {
    QTest::addColumn<int>("twips");
    QTest::addColumn<int>("pixels");
    QTest::newRow("service window width") << 9825 << 655;
    QTest::newRow("service window height") << 2835 << 189;
    // 8 / 15 is about 0.53, which must become 1 pixel; cutting off the fraction would give 0.
    QTest::newRow("half a pixel rounds up") << 8 << 1;
    QTest::newRow("nothing") << 0 << 0;
}

void TestTwipsScale::designFontIsFifteenTwipsAPixel() {
    QFETCH(int, twips);
    QFETCH(int, pixels);
    const TwipsScale design;
    QCOMPARE(design.X(twips), pixels);
    QCOMPARE(design.Y(twips), pixels);
    // The way back starts from whole pixels, so the 8 twips row returns 15, not 8.
    QCOMPARE(design.TwipsX(pixels), pixels * 15);
}

void TestTwipsScale::scaleFollowsTheFont() {
    QFont small = QApplication::font();
    small.setPixelSize(10);
    QFont large = small;
    large.setPixelSize(20);
    const TwipsScale smallScale(small);
    const TwipsScale largeScale(large);
    QVERIFY(largeScale.X(9825) > smallScale.X(9825));
    QVERIFY(largeScale.Y(2835) > smallScale.Y(2835));
    // Down: the line height against the design font's 13 pixels.
    const QFontMetrics metrics(large);
    // 13 * 15 = 195 twips are one line of the design font, so the result must be exactly one line
    // of this font.
    QCOMPARE(largeScale.Y(13 * 15), metrics.height());
    // Across: the average width of the letters against 6 pixels.
    const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    // 52 letters of 6 design pixels are 312 pixels, or 4680 twips. Using all the letters at once
    // cancels the division by 52, so the whole advance can be compared without rounding an
    // average.
    QCOMPARE(largeScale.X(52 * 6 * 15), metrics.horizontalAdvance(letters));
}

void TestTwipsScale::pixelsConvertBack() {
    const TwipsScale scale(QApplication::font());
    for (const int twips : {90, 800, 3000, 9825}) {
        // Each conversion rounds to a whole number, so the round trip is compared in pixels and
        // may be off by one.
        QVERIFY(qAbs(scale.X(scale.TwipsX(scale.X(twips))) - scale.X(twips)) <= 1);
        QVERIFY(qAbs(scale.Y(scale.TwipsY(scale.Y(twips))) - scale.Y(twips)) <= 1);
    }
    QCOMPARE(scale.Size(9825, 2835), QSize(scale.X(9825), scale.Y(2835)));
}

void TestTwipsScale::compactRowsHoldTheirText() {
    for (const int pixelSize : {9, 12, 16, 24}) {
        QFont font = QApplication::font();
        font.setPixelSize(pixelSize);
        const QFontMetrics metrics(font);
        const int row = CompactRowHeight(metrics);
        QVERIFY(row >= metrics.height() + 4);
        // The division is done in whole numbers: a font 15 pixels high allows rows from 19 to 15 *
        // 3 / 2 + 4 = 26 pixels.
        QVERIFY(row <= metrics.height() * 3 / 2 + 4);
    }
}

QTEST_MAIN(TestTwipsScale)
#include "tst_twipsscale.moc"
