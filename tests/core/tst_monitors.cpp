// The monitor list: scanning the virtual desktop, the single-screen
// fallback, lookups and centring.
#include "core/Monitors.h"

#include <QTest>

namespace {

// Both rectangles are in desktop coordinates; Screen() makes the work area by taking a panel's
// height off the bottom.
struct FakeMonitor {
    QRect area;
    QRect work;
};

// A desktop of given monitors; handles are 100 + position, so they differ
// from list positions. count0 pretends the system cannot count monitors.
class FakeDesktop final : public MonitorPlatform {
public:
    QList<FakeMonitor> monitors;
    bool countUnknown = false;
    QSize primary{1024, 768};

    int MonitorCount() const override { return countUnknown ? 0 : int(monitors.size()); }
    // A null rectangle adds nothing to a union, so starting from one does not pull the origin into
    // a desktop that lies elsewhere.
    QRect VirtualDesktop() const override {
        QRect desktop;
        for (const FakeMonitor& m : monitors)
            desktop = desktop.united(m.area);
        return desktop;
    }
    QSize PrimaryScreenSize() const override { return primary; }
    qint32 MonitorFromRect(const QRect& area, qint32 flags) const override {
        // The largest overlap wins, and the first monitor wins a tie. An area that touches no
        // monitor leaves the handle at 0, which no monitor has since handles start at 100.
        qint64 best = 0;
        qint32 handle = 0;
        for (int i = 0; i < monitors.size(); ++i) {
            const QRect common = monitors[i].area.intersected(area);
            const qint64 size = qint64(common.width()) * common.height();
            if (size > best) {
                best = size;
                handle = 100 + i;
            }
        }
        if (handle == 0 && flags == DefaultToPrimary)
            handle = 100 + primaryIndex();
        return handle;
    }
    // Handle 0 becomes index -100 and is refused like any other unknown handle; area and work then
    // keep their old values.
    bool MonitorInfo(qint32 handle, QRect& area, QRect& work) const override {
        const int i = handle - 100;
        if (i < 0 || i >= monitors.size())
            return false;
        area = monitors[i].area;
        work = monitors[i].work;
        return true;
    }
    // The primary monitor is the one whose top left corner is the desktop origin; without such a
    // monitor the first in the list stands in.
    int primaryIndex() const {
        for (int i = 0; i < monitors.size(); ++i) {
            if (monitors[i].area.topLeft() == QPoint(0, 0))
                return i;
        }
        return 0;
    }
};

FakeMonitor Screen(int x, int y, int w, int h, int panel = 0) {
    return {QRect(x, y, w, h), QRect(x, y, w, h - panel)};
}

} // namespace

class TestMonitors : public QObject {
    Q_OBJECT

private slots:
    void singleScreenFallback();
    void secondMonitorToTheRight();
    void monitorLeftOfPrimaryComesFirst();
    void smallMonitorBetweenProbesIsMissed();
    void monitorOutOfRange();
    void refreshRebuilds();
    void lookups();
    void centring_data();
    void centring();
};

// With a monitor count of 0, the list must still hold one entry, built from the primary screen
// size, with handle 0 and a work area equal to the whole screen.
void TestMonitors::singleScreenFallback() {
    FakeDesktop desktop;
    desktop.countUnknown = true;
    desktop.primary = QSize(800, 600);
    const clsMonitors monitors(desktop);

    QCOMPARE(monitors.Count(), qint16(1));
    QCOMPARE(monitors.Monitors.Key(1), QStringLiteral("0"));
    const clsMonitor* m = monitors.Monitor(1);
    QCOMPARE(m->HANDLE(), 0);
    // QRect serves here only to compare four edges at once. Right and Bottom are left plus width
    // and top plus height, so 800 and 600, not the 799 and 599 that QRect::right() and bottom()
    // would give.
    QCOMPARE(QRect(QPoint(m->Left(), m->Top()), QPoint(m->Right(), m->Bottom())),
             QRect(QPoint(0, 0), QPoint(800, 600)));
    QCOMPARE(QRect(QPoint(m->WorkLeft(), m->WorkTop()), QPoint(m->WorkRight(), m->WorkBottom())),
             QRect(QPoint(0, 0), QPoint(800, 600)));
    QCOMPARE(m->Width(), 800);
    QCOMPARE(m->WorkHeight(), 600);
    QCOMPARE(monitors.DesktopLeft(), 0);
    QCOMPARE(monitors.DesktopTop(), 0);
    QCOMPARE(monitors.DesktopWidth(), 800);
}

void TestMonitors::secondMonitorToTheRight() {
    FakeDesktop desktop;
    // The right-hand monitor is stored first and so has handle 100. The list must follow the
    // position on the desktop: entry 1 is the left one, handle 101, with a work height of 1024 -
    // 40 = 984.
    desktop.monitors = {Screen(1280, 0, 1280, 1024), Screen(0, 0, 1280, 1024, 40)};
    const clsMonitors monitors(desktop);

    QCOMPARE(monitors.Count(), qint16(2));
    QCOMPARE(monitors.Monitor(1)->Left(), 0);
    QCOMPARE(monitors.Monitor(1)->HANDLE(), 101);
    QCOMPARE(monitors.Monitors.Key(1), QStringLiteral("101"));
    QCOMPARE(monitors.Monitor(1)->WorkHeight(), 984);
    QCOMPARE(monitors.Monitor(2)->Left(), 1280);
    QCOMPARE(monitors.Monitor(2)->Width(), 1280);
    QCOMPARE(monitors.Monitor(2)->Right(), 2560);
    QCOMPARE(monitors.DesktopWidth(), 2560);
}

void TestMonitors::monitorLeftOfPrimaryComesFirst() {
    FakeDesktop desktop;
    desktop.monitors = {Screen(0, 0, 1280, 1024), Screen(-1280, 0, 1280, 1024)};
    const clsMonitors monitors(desktop);

    QCOMPARE(monitors.Count(), qint16(2));
    QCOMPARE(monitors.Monitor(1)->Left(), -1280);
    QCOMPARE(monitors.Monitor(2)->Left(), 0);
    QCOMPARE(monitors.DesktopLeft(), -1280);
}

// The small monitor spans x 1280 to 1479 and y 0 to 199, above the first row of probe centres at y
// 240. It is left out even though the platform counts two monitors.
void TestMonitors::smallMonitorBetweenProbesIsMissed() {
    FakeDesktop desktop;
    // The small one covers no probe centre (320,240 / 960,240 / ...).
    desktop.monitors = {Screen(0, 0, 1280, 1024), Screen(1280, 0, 200, 200)};
    const clsMonitors monitors(desktop);

    QCOMPARE(monitors.Count(), qint16(1));
    QCOMPARE(monitors.Monitor(1)->Width(), 1280);
}

void TestMonitors::monitorOutOfRange() {
    FakeDesktop desktop;
    desktop.monitors = {Screen(0, 0, 1024, 768)};
    const clsMonitors monitors(desktop);

    // Positions start at 1, so with one monitor both 0 and 2 are out of range and give a null
    // pointer.
    QVERIFY(monitors.Monitor(0) == nullptr);
    QVERIFY(monitors.Monitor(2) == nullptr);
    QCOMPARE(MonitorList().Count(), 0);
}

void TestMonitors::refreshRebuilds() {
    FakeDesktop desktop;
    desktop.monitors = {Screen(0, 0, 1280, 1024), Screen(1280, 0, 1280, 1024)};
    clsMonitors monitors(desktop);
    // Construction has already scanned the desktop; a second scan must replace the entries, not
    // append to them, so the count stays 2.
    monitors.Refresh();

    QCOMPARE(monitors.Count(), qint16(2));
    // Refresh sees this change because the list keeps reading from the same desktop object, which
    // therefore has to outlive it.
    desktop.monitors.removeLast();
    monitors.Refresh();
    QCOMPARE(monitors.Count(), qint16(1));
}

void TestMonitors::lookups() {
    FakeDesktop desktop;
    desktop.monitors = {Screen(0, 0, 1280, 1024), Screen(1280, 0, 1280, 1024)};
    const clsMonitors monitors(desktop);

    // The last argument decides what a point outside all monitors gives: 0 yields handle 0, 1
    // yields the primary monitor, here 100.
    QCOMPARE(monitors.GetMonitorFromXYPoint(1500, 10, 0), 101);
    QCOMPARE(monitors.GetMonitorFromXYPoint(5000, 10, 0), 0);
    QCOMPARE(monitors.GetMonitorFromXYPoint(5000, 10, 1), 100);
    // Most of the window lies on the second monitor.
    QCOMPARE(monitors.GetMonitorFromWindow(QRect(1200, 100, 400, 300), 0), 101);
}

void TestMonitors::centring_data() {
    QTest::addColumn<QSize>("window");
    QTest::addColumn<bool>("withReference");
    QTest::addColumn<QPoint>("expected");
    // Work area 1280 x 984 on the first monitor; the second at x 1280.
    QTest::newRow("primary") << QSize(400, 300) << false << QPoint(440, 342);
    // Centred in the second monitor's work area, which has no panel: x = 1280 + (1280 - 400) / 2 =
    // 1720, y = (1024 - 300) / 2 = 362.
    QTest::newRow("reference on second") << QSize(400, 300) << true << QPoint(1720, 362);
    // A window too large for the work area stays centred and sticks out evenly, with no clamping
    // to the edge: (1280 - 1400) / 2 = -60 and (984 - 1100) / 2 = -58.
    QTest::newRow("larger than work area") << QSize(1400, 1100) << false << QPoint(-60, -58);
}

void TestMonitors::centring() {
    QFETCH(QSize, window);
    QFETCH(bool, withReference);
    QFETCH(QPoint, expected);
    FakeDesktop desktop;
    desktop.monitors = {Screen(0, 0, 1280, 1024, 40), Screen(1280, 0, 1280, 1024)};
    const clsMonitors monitors(desktop);

    // Left empty, the reference selects the primary monitor; the rectangle set below lies wholly
    // on the second one.
    std::optional<QRect> reference;
    if (withReference)
        reference = QRect(1300, 100, 200, 200);
    QCOMPARE(monitors.CenteredPosition(window, reference), std::optional<QPoint>(expected));
}

QTEST_GUILESS_MAIN(TestMonitors)
#include "tst_monitors.moc"
