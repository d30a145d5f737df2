/*
 * Reads the start values from the service's special elements and gives the entry window a send
 * function bound to that service's window.
 */
#include "app/mainwindow/ManualEntryForService.h"

#include "app/mainwindow/ServiceChildWindow.h"
#include "app/tools/ManualEntry.h"
#include "core/Service.h"
#include "service/frmService.h"

#include <QPointer>

ManualEntryStart ManualEntryStartValues(const clsZNTService& service) {
    const auto element = [&service](const char* name) {
        return service.GetSpecialElementByName(QLatin1String(name), true);
    };
    // The order must match the fields of ManualEntryStart.
    return {element("PRESENTERFULLNAME"), element("PRESENTERREFERENCE"), element("SHOWREFERENCE"),
            element("SHOWTITLE")};
}

frmManualZNT* ShowManualEntryFor(QWidget* owner, ServiceChildWindow& active) {
    // The guarded pointer is captured by value, so sending returns false once the window is
    // destroyed, and also when it is no frmService.
    QPointer<frmService> target(qobject_cast<frmService*>(active.Window()));
    ManualEntrySink send = [target](const QString& message) {
        if (!target)
            return false;
        target->SetZNTInformation(message);
        return true;
    };
    const ManualEntryStart start = ManualEntryStartValues(active.ServiceInfo());
    return ShowManualEntry(owner, std::move(send), start.ShowReference, start.ShowTitle,
                           start.PresenterReference, start.PresenterFullname);
}
