#pragma once

#include <QtGlobal>

#include <functional>
#include <memory>

class MainWindowLink;
class QWidget;
class clsZNTService;

// What the main window keeps of one service window: the widget it places in
// its MDI area, the service it runs, and the members the main window's
// commands call on it.
class ServiceChildWindow {
public:
    virtual ~ServiceChildWindow() = default;

    // The window's widget; the main window places it in its MDI area.
    virtual QWidget* Window() = 0;
    virtual clsZNTService& ServiceInfo() = 0;

    // Stores the service's settings and closes the service; the window is
    // then destroyed with this object.
    virtual void Unload() = 0;
    // The service starts new sends again after a close that refused them
    // was withdrawn, pushes refused meanwhile included.
    virtual void AcceptNewSends() = 0;

    virtual void EditProperties() = 0;
    virtual void EditOutput() = 0;
    virtual void DeleteOutput() = 0;
};

// Creates and loads (opens service serviceNumber) one service window that
// reports to mainWindow.
using ServiceWindowFactory = std::function<std::unique_ptr<ServiceChildWindow>(
    MainWindowLink& mainWindow, qint16 serviceNumber)>;
