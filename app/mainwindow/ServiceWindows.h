#pragma once

#include "app/mainwindow/ServiceChildWindow.h"

#include <memory>

class ServiceDialogs;

// The program's service windows (frmService), created with the given
// configuration dialogs, which must outlive every window made.
ServiceWindowFactory StandardServiceWindows(ServiceDialogs& dialogs);
