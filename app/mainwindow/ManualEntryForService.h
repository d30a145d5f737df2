#pragma once

#include <QString>

class QWidget;
class ServiceChildWindow;
class clsZNTService;
class frmManualZNT;

// What the manual-entry window starts with: the presenter and show of the
// service it was opened over.
struct ManualEntryStart {
    QString PresenterFullname;
    QString PresenterReference;
    QString ShowReference;
    QString ShowTitle;
};
ManualEntryStart ManualEntryStartValues(const clsZNTService& service);

// Opens the manual-entry window for the active service window: the
// Show/Presenter tab starts with its service's presenter and show
// (ManualEntryStartValues); messages go to its frmService and are dropped
// once that is gone.
frmManualZNT* ShowManualEntryFor(QWidget* owner, ServiceChildWindow& active);
