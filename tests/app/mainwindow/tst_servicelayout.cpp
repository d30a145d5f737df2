// Where the service windows stand and how large the main window becomes.
#include "app/mainwindow/ServiceLayout.h"

#include <QTest>

class TestServiceLayout : public QObject {
    Q_OBJECT

private slots:
    void windowsStackDownward();
    void mainWindowSize_data();
    void mainWindowSize();
};

void TestServiceLayout::windowsStackDownward() {
    const ServiceLayout layout; // 15 twips per pixel
    QCOMPARE(layout.serviceGeometry(1), QRect(0, 0, 655, 189));
    QCOMPARE(layout.serviceGeometry(2), QRect(0, 189, 655, 189));
    QCOMPARE(layout.serviceGeometry(14).top(), 13 * 2835 / 15);
}

void TestServiceLayout::mainWindowSize_data() {
    QTest::addColumn<int>("services");
    QTest::addColumn<QRect>("workArea");
    QTest::addColumn<QRect>("expected");
    // Non-client space 20 x 60 pixels on a 1280 x 1024 screen.
    const QRect screen(0, 0, 1280, 1024);
    QTest::newRow("one") << 1 << screen << QRect((1280 - 675) / 2, 0, 675, 249);
    QTest::newRow("three") << 3 << screen << QRect((1280 - 675) / 2, 0, 675, 627);
    // Fourteen do not fit: height capped 600 twips above the screen's
    // bottom, 240 twips added for the scroll bar.
    QTest::newRow("fourteen") << 14 << screen << QRect((1280 - 691) / 2, 0, 691, 1024 - 40);
    // A panel along the top: the window's frame starts below it.
    const QRect belowPanel(0, 30, 1280, 994);
    QTest::newRow("below a panel") << 1 << belowPanel << QRect((1280 - 675) / 2, 30, 675, 249);
    QTest::newRow("fourteen below a panel")
        << 14 << belowPanel << QRect((1280 - 691) / 2, 30, 691, 994 - 40);
}

void TestServiceLayout::mainWindowSize() {
    QFETCH(int, services);
    QFETCH(QRect, workArea);
    QFETCH(QRect, expected);
    const ServiceLayout layout;
    QCOMPARE(layout.mainWindowGeometry(services, QSize(20, 60), workArea), expected);
}

QTEST_APPLESS_MAIN(TestServiceLayout)
#include "tst_servicelayout.moc"
