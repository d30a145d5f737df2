/*
 * Lists the monitors of the desktop and works out where to centre a window on one of them.
 * clsMonitors asks a MonitorPlatform for everything it knows, and QtMonitorPlatform answers from
 * the current Qt screens. Refresh, run by the constructor, probes the desktop point by point and
 * stores a description of each monitor it hits in MonitorList. Centring asks the platform afresh
 * and does not use that list. Handles tie the parts together: above 0 a monitor, 0 none, -1 no
 * answer.
 */
#include "core/Monitors.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

namespace {

// Refresh probes the centre of each cell of this size, so a monitor is found when it covers such a
// centre.
constexpr int kCellWidth = 640;
constexpr int kCellHeight = 480;

// Qt rectangles end one pixel before their right and bottom edge; monitor
// rectangles here end on it.
void SetEdges(clsMonitor& m, const QRect& monitor, const QRect& work) {
    m.SetLeft(monitor.x());
    m.SetTop(monitor.y());
    // A monitor at x 1920 with width 1280 gets Right 3200, where QRect::right() would say 3199.
    m.SetRight(monitor.x() + monitor.width());
    m.SetBottom(monitor.y() + monitor.height());
    // Width and height are taken from the edges just stored, so the edges must be set first.
    m.SetWidth(m.Right() - m.Left());
    m.SetHeight(m.Bottom() - m.Top());
    m.SetWorkLeft(work.x());
    m.SetWorkTop(work.y());
    m.SetWorkRight(work.x() + work.width());
    m.SetWorkBottom(work.y() + work.height());
    m.SetWorkWidth(m.WorkRight() - m.WorkLeft());
    m.SetWorkHeight(m.WorkBottom() - m.WorkTop());
}

} // namespace

const QtMonitorPlatform& QtMonitorPlatform::instance() {
    // Built on the first call and kept until the program ends, which lets clsMonitors hold a
    // reference to it by default.
    static const QtMonitorPlatform platform;
    return platform;
}

int QtMonitorPlatform::MonitorCount() const {
    return int(QGuiApplication::screens().size());
}

QRect QtMonitorPlatform::VirtualDesktop() const {
    // Starts as a null rectangle, which united() ignores, so the origin is not pulled in by
    // itself. Screens at x -1280 (width 1280) and x 0 (width 1920) give x -1280 and width 3200.
    QRect desktop;
    for (const QScreen* screen : QGuiApplication::screens())
        desktop = desktop.united(screen->geometry());
    return desktop;
}

QSize QtMonitorPlatform::PrimaryScreenSize() const {
    const QScreen* primary = QGuiApplication::primaryScreen();
    return primary ? primary->size() : QSize();
}

// Measures the overlap of the area with every screen and keeps the largest. A window covering 300
// x 500 pixels of screen 1 and 500 x 500 of screen 2 gives handle 2.
qint32 QtMonitorPlatform::MonitorFromRect(const QRect& area, qint32 flags) const {
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (screens.isEmpty())
        return -1;
    qint32 best = 0;
    qint64 bestArea = 0;
    for (int i = 0; i < screens.size(); ++i) {
        const QRect common = screens.at(i)->geometry().intersected(area);
        // Without overlap the common rectangle is null and its size 0, so it never beats bestArea.
        // The product is taken in 64 bits to keep large areas from overflowing.
        const qint64 size = qint64(common.width()) * common.height();
        if (size > bestArea) {
            bestArea = size;
            best = i + 1;
        }
    }
    // indexOf gives -1 for a screen not in the list, which the added 1 turns into 0, no monitor.
    if (best == 0 && flags == DefaultToPrimary)
        best = int(screens.indexOf(QGuiApplication::primaryScreen())) + 1;
    return best;
}

bool QtMonitorPlatform::MonitorInfo(qint32 handle, QRect& monitor, QRect& workArea) const {
    const QList<QScreen*> screens = QGuiApplication::screens();
    // A handle is just a position in the current screen list, so it may mean another screen once
    // that list changes. On false both output rectangles are left untouched.
    if (handle < 1 || handle > screens.size())
        return false;
    monitor = screens.at(handle - 1)->geometry();
    workArea = screens.at(handle - 1)->availableGeometry();
    return true;
}

bool MonitorList::Add(const QString& key, const clsMonitor& monitor) {
    if (Item(key))
        return false;
    m_entries.append({key, monitor});
    return true;
}

// The pointer leads into the list's own storage. Do not keep it across an Add or a Refresh, which
// may move or discard the entries.
const clsMonitor* MonitorList::Item(int index) const {
    if (index < 1 || index > m_entries.size())
        return nullptr;
    return &m_entries.at(index - 1).second;
}

const clsMonitor* MonitorList::Item(const QString& key) const {
    for (const auto& entry : m_entries) {
        if (entry.first == key)
            return &entry.second;
    }
    return nullptr;
}

QString MonitorList::Key(int index) const {
    return index < 1 || index > m_entries.size() ? QString() : m_entries.at(index - 1).first;
}

clsMonitors::clsMonitors(const MonitorPlatform& platform) : m_platform(platform) {
    Refresh();
}

// With no monitors reported, left and top are 0 and the sizes are those of the primary screen,
// matching the single entry AddSingleScreen makes.
qint32 clsMonitors::DesktopLeft() const {
    return m_platform.MonitorCount() != 0 ? m_platform.VirtualDesktop().x() : 0;
}

qint32 clsMonitors::DesktopTop() const {
    return m_platform.MonitorCount() != 0 ? m_platform.VirtualDesktop().y() : 0;
}

qint32 clsMonitors::DesktopWidth() const {
    return m_platform.MonitorCount() != 0 ? m_platform.VirtualDesktop().width()
                                          : m_platform.PrimaryScreenSize().width();
}

qint32 clsMonitors::DesktopHeight() const {
    return m_platform.MonitorCount() != 0 ? m_platform.VirtualDesktop().height()
                                          : m_platform.PrimaryScreenSize().height();
}

qint32 clsMonitors::GetMonitorFromWindow(const QRect& windowGeometry, qint32 dwFlags) const {
    return m_platform.MonitorFromRect(windowGeometry, dwFlags);
}

qint32 clsMonitors::GetMonitorFromXYPoint(qint32 X, qint32 y, qint32 dwFlags) const {
    // The point becomes a rectangle of one pixel, since an empty one would overlap no screen.
    return m_platform.MonitorFromRect(QRect(X, y, 1, 1), dwFlags);
}

clsMonitor clsMonitors::Describe(qint32 handle) const {
    clsMonitor monitor;
    QRect area;
    QRect work;
    if (m_platform.MonitorInfo(handle, area, work))
        SetEdges(monitor, area, work);
    // Set even when MonitorInfo fails; the monitor then has its handle but all its edges stay 0.
    monitor.SetHANDLE(handle);
    return monitor;
}

void clsMonitors::AddSingleScreen() {
    const QSize size = m_platform.PrimaryScreenSize();
    clsMonitor monitor;
    SetEdges(monitor, QRect(QPoint(0, 0), size), QRect(QPoint(0, 0), size));
    // The key "0" matches the handle, which keeps its default 0. The work area is the whole screen
    // here.
    Monitors.Add(QStringLiteral("0"), monitor);
}

void clsMonitors::Refresh() {
    // The old list goes first, so monitors since removed do not linger and the keys are free to be
    // added again.
    Monitors = MonitorList();
    if (m_platform.MonitorCount() == 0) {
        AddSingleScreen();
        return;
    }
    const qint32 left = DesktopLeft();
    const qint32 width = DesktopWidth();
    const qint32 top = DesktopTop();
    const qint32 height = DesktopHeight();
    for (qint32 row = top; row <= height; row += kCellHeight) {
        for (qint32 column = left; column <= width; column += kCellWidth) {
            // DefaultToNull makes a probe that falls in a gap give 0. Falling back to the primary
            // monitor would list it at the gap's place in the order.
            const qint32 handle = GetMonitorFromXYPoint(
                column + kCellWidth / 2, row + kCellHeight / 2, MonitorPlatform::DefaultToNull);
            // A negative handle means the platform cannot answer, so the scan ends and keeps what
            // it has found.
            if (handle < 0)
                return;
            // A large monitor is hit many times, and Add drops the repeats by key. One of 1920 x
            // 1080 at the origin is hit at x 320, 960 and 1600 for y 240 and 720: six hits, one
            // entry.
            if (handle != 0)
                Monitors.Add(QString::number(handle), Describe(handle));
        }
    }
}

std::optional<QPoint>
clsMonitors::CenteredPosition(const QSize& windowSize,
                              const std::optional<QRect>& referenceGeometry) const {
    // Without a reference the monitor covering point 1,1 is taken, or the primary one if none
    // covers it.
    const qint32 handle =
        referenceGeometry
            ? GetMonitorFromWindow(*referenceGeometry, MonitorPlatform::DefaultToPrimary)
            : GetMonitorFromXYPoint(1, 1, MonitorPlatform::DefaultToPrimary);
    if (handle < 0)
        return std::nullopt;
    // No monitor was named, so the window is centred on a primary screen assumed to start at 0,0:
    // 800 x 600 on 1920 x 1080 gives 560,240.
    if (handle == 0) {
        const QSize screen = m_platform.PrimaryScreenSize();
        return QPoint((screen.width() - windowSize.width()) / 2,
                      (screen.height() - windowSize.height()) / 2);
    }
    QRect area;
    QRect work;
    if (!m_platform.MonitorInfo(handle, area, work))
        return std::nullopt;
    // The offset comes from the monitor's corner, the sizes from its work area.
    return QPoint(area.x() + (work.width() - windowSize.width()) / 2,
                  area.y() + (work.height() - windowSize.height()) / 2);
}

void clsMonitors::CenterFormOnMonitor(QWindow& FormToCenter, const QWindow* ReferenceForm) const {
    std::optional<QRect> reference;
    if (ReferenceForm)
        reference = ReferenceForm->frameGeometry();
    // The frame size is used because setFramePosition places the frame as well; the bare client
    // size would leave the window off centre by its borders. Without a position the window is not
    // moved.
    if (const std::optional<QPoint> position =
            CenteredPosition(FormToCenter.frameGeometry().size(), reference))
        FormToCenter.setFramePosition(*position);
}
