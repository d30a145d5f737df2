#pragma once

#include "app/mainwindow/ServiceChildWindow.h"

#include <memory>

class ServiceDialogs;

// The program's service windows (frmService), created with the given
// configuration dialogs, which must outlive every window made. The windows
// of one factory share one record of the lines left open on serial devices.
ServiceWindowFactory StandardServiceWindows(ServiceDialogs& dialogs);
