#include "service/GridData.h"
#include "service/GridView.h"

#include <QApplication>
#include <QtTest>

// The grid's column widths follow its texts and its font.
class GridViewTest : public QObject {
    Q_OBJECT

private slots:
    // A column set narrower than its texts is drawn as wide as they need,
    // in the font the grid has now: widths measured in an earlier font are
    // not used again.
    void columnsFitTheirTextsInTheCurrentFont_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("short") << QStringLiteral("On air");
        QTest::newRow("long") << QStringLiteral("Source File Problem - retrying every minute");
    }
    void columnsFitTheirTextsInTheCurrentFont() {
        QFETCH(QString, text);
        GridData data(2);
        data.SetRows(3);
        data.SetColWidth(0, 15);
        data.SetColWidth(1, 1000);
        data.SetTextMatrix(0, 0, QStringLiteral("A"));
        data.SetTextMatrix(1, 0, text);
        data.SetTextMatrix(2, 0, QStringLiteral("x"));
        GridView grid(data);
        grid.resize(400, 200);
        grid.show();
        QCOMPARE(grid.NeededWidth(0), grid.columnWidth(0));
        QVERIFY(grid.fontMetrics().horizontalAdvance(text) < grid.columnWidth(0));

        const int before = grid.columnWidth(0);
        QFont larger = grid.font();
        larger.setPointSizeF(larger.pointSizeF() * 3);
        grid.setFont(larger);
        QVERIFY(grid.columnWidth(0) > before);
        QVERIFY(grid.fontMetrics().horizontalAdvance(text) < grid.columnWidth(0));

        // The same texts again after a refresh keep their width.
        const int after = grid.columnWidth(0);
        data.SetTextMatrix(2, 0, QStringLiteral("y"));
        QCOMPARE(grid.columnWidth(0), after);
    }
};

QTEST_MAIN(GridViewTest)
#include "tst_gridview.moc"
