#pragma once

#include <QPoint>

class QWidget;

// What a service window needs of the main window. The main window implements
// it; tests use a fake.
class MainWindowLink {
public:
    virtual ~MainWindowLink() = default;

    // Called after every update run of the window's service. A main window
    // that waits for the updates to end before it closes completes its close
    // from the event loop, never from inside this call.
    virtual void ServiceFinished() = 0;

    // True after the service settings dialog stored changed settings, false
    // after it was cancelled. The window sets it false before and after the
    // dialog.
    virtual bool ServicePropertiesChanged() const = 0;
    virtual void SetServicePropertiesChanged(bool changed) = 0;

    // The output popup ("&Edit", the default item, a separator, "&Delete"),
    // shown over the outputs grid at globalPos. Its items call EditOutput or
    // DeleteOutput of the active service window.
    virtual void ShowServicePopup(QWidget* serviceWindow, const QPoint& globalPos) = 0;
    // The service popup ("&Properties", the default item), shown over the
    // window's free area and its "Add Output" button. Its item calls
    // EditProperties of the active service window.
    virtual void ShowServiceMainPopup(QWidget* serviceWindow, const QPoint& globalPos) = 0;
};
