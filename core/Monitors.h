#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QtGlobal>

#include <optional>

class QWindow;

// One monitor: its rectangle and its work area (the monitor less panels and
// docks), in pixels of the virtual desktop. Width and height are stored,
// not computed; the collection fills them.
class clsMonitor {
public:
    qint32 HANDLE() const { return m_handle; }
    void SetHANDLE(qint32 lHandle) { m_handle = lHandle; }
    qint32 Height() const { return m_height; }
    void SetHeight(qint32 h) { m_height = h; }
    qint32 Width() const { return m_width; }
    void SetWidth(qint32 w) { m_width = w; }
    qint32 Left() const { return m_left; }
    void SetLeft(qint32 l) { m_left = l; }
    qint32 Right() const { return m_right; }
    void SetRight(qint32 r) { m_right = r; }
    qint32 Top() const { return m_top; }
    void SetTop(qint32 t) { m_top = t; }
    qint32 Bottom() const { return m_bottom; }
    void SetBottom(qint32 b) { m_bottom = b; }
    qint32 WorkLeft() const { return m_workLeft; }
    void SetWorkLeft(qint32 l) { m_workLeft = l; }
    qint32 WorkRight() const { return m_workRight; }
    void SetWorkRight(qint32 r) { m_workRight = r; }
    qint32 WorkTop() const { return m_workTop; }
    void SetWorkTop(qint32 t) { m_workTop = t; }
    qint32 WorkBottom() const { return m_workBottom; }
    void SetWorkBottom(qint32 b) { m_workBottom = b; }
    qint32 WorkHeight() const { return m_workHeight; }
    void SetWorkHeight(qint32 h) { m_workHeight = h; }
    qint32 WorkWidth() const { return m_workWidth; }
    void SetWorkWidth(qint32 w) { m_workWidth = w; }

private:
    qint32 m_handle = 0;
    qint32 m_left = 0;
    qint32 m_right = 0;
    qint32 m_top = 0;
    qint32 m_bottom = 0;
    qint32 m_width = 0;
    qint32 m_height = 0;
    qint32 m_workLeft = 0;
    qint32 m_workRight = 0;
    qint32 m_workTop = 0;
    qint32 m_workBottom = 0;
    qint32 m_workWidth = 0;
    qint32 m_workHeight = 0;
};

// What the monitor classes ask of the desktop. Handles are above 0; 0 means
// no monitor.
class MonitorPlatform {
public:
    virtual ~MonitorPlatform() = default;

    // Flags of the monitor lookups: what a lookup gives for an area on no
    // monitor.
    static constexpr qint32 DefaultToNull = 0;
    static constexpr qint32 DefaultToPrimary = 1;

    // Number of monitors; 0 when the system cannot tell.
    virtual int MonitorCount() const = 0;
    // The virtual desktop spanning every monitor.
    virtual QRect VirtualDesktop() const = 0;
    virtual QSize PrimaryScreenSize() const = 0;
    // The monitor holding most of the rectangle; -1 when it cannot be asked.
    virtual qint32 MonitorFromRect(const QRect& area, qint32 flags) const = 0;
    // The monitor's rectangle and work area; false when there is no such
    // monitor.
    virtual bool MonitorInfo(qint32 handle, QRect& monitor, QRect& workArea) const = 0;
};

// The desktop as Qt reports it: the screens of QGuiApplication, handle n
// being the n-th screen of its list.
class QtMonitorPlatform final : public MonitorPlatform {
public:
    static const QtMonitorPlatform& instance();

    int MonitorCount() const override;
    QRect VirtualDesktop() const override;
    QSize PrimaryScreenSize() const override;
    qint32 MonitorFromRect(const QRect& area, qint32 flags) const override;
    bool MonitorInfo(qint32 handle, QRect& monitor, QRect& workArea) const override;
};

// The monitor list, indexed from 1 in insertion order, each entry keyed by
// the decimal text of its handle (each monitor at most once).
class MonitorList {
public:
    // False (nothing added) when the key is already there.
    bool Add(const QString& key, const clsMonitor& monitor);
    int Count() const { return int(m_entries.size()); }
    // nullptr below 1 or beyond the count.
    const clsMonitor* Item(int index) const;
    const clsMonitor* Item(const QString& key) const;
    QString Key(int index) const;

private:
    QList<std::pair<QString, clsMonitor>> m_entries;
};

// The monitors of the desktop: found by probing the virtual desktop cell by
// cell, so the list runs row by row from the top, left to right in a row.
class clsMonitors {
public:
    // Scans the desktop at once. The platform must outlive the object.
    explicit clsMonitors(const MonitorPlatform& platform = QtMonitorPlatform::instance());

    MonitorList Monitors;

    qint32 DesktopLeft() const;
    qint32 DesktopTop() const;
    qint32 DesktopWidth() const;
    qint32 DesktopHeight() const;

    // The monitor of a window's frame rectangle; -1 when it cannot be asked.
    qint32 GetMonitorFromWindow(const QRect& windowGeometry, qint32 dwFlags) const;
    qint32 GetMonitorFromXYPoint(qint32 X, qint32 y, qint32 dwFlags) const;

    // Where a window of this size stands centred on the work area of the
    // monitor under the reference window (or of the primary monitor);
    // nullopt when the window should stay where it is.
    std::optional<QPoint> CenteredPosition(const QSize& windowSize,
                                           const std::optional<QRect>& referenceGeometry) const;
    // Moves the window (position only) to CenteredPosition.
    void CenterFormOnMonitor(QWindow& FormToCenter, const QWindow* ReferenceForm = nullptr) const;

    // Rebuilds Monitors.
    void Refresh();
    qint16 Count() const { return qint16(Monitors.Count()); }
    const clsMonitor* Monitor(qint16 Index) const { return Monitors.Item(Index); }

private:
    clsMonitor Describe(qint32 handle) const;
    void AddSingleScreen();

    const MonitorPlatform& m_platform;
};
