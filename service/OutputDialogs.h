#pragma once

#include "core/ZNTOutput.h"

#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>

// The service settings dialog for one use: loaded with a service number (its
// settings are read when the number is written into the dialog), shown,
// then unloaded by destroying this object. OK validates, writes the service's
// settings, sets the main window's ServicePropertiesChanged true and hides;
// Cancel sets it false and hides; the close box only hides.
class ServiceSettingsDialog {
public:
    virtual ~ServiceSettingsDialog() = default;

    // Shows the dialog without blocking; `finished` is called each time the
    // user ends it (OK, Cancel, the close box), right as it hides, so that
    // what its OK wrote takes effect before anything else happens. A hide or
    // a minimise by the window system ends nothing.
    virtual void ShowModeless(std::function<void()> finished) = 0;
    // Shows the dialog modally, owned by the main window; returns once it
    // has hidden.
    virtual void ShowModal() = 0;
    virtual bool IsVisible() const = 0;
    // Brings the shown dialog to the front, restored if minimised, with what
    // was typed in it (a second request for the same service's settings
    // while it is open).
    virtual void Raise() = 0;
    // Ends the shown dialog as its Cancel button does (its service is going),
    // whether it is on screen, minimised or hidden.
    virtual void Cancel() = 0;
    // This dialog's own outcome: true once its OK has written the settings.
    // Each dialog keeps its own, so dialogs of several services open at once
    // never decide for each other.
    virtual bool PropertiesChanged() const = 0;
};

// The configuration dialogs as a service window uses them: the output-kind
// chooser, the six output properties dialogs and the service settings
// dialog. The dialogs implement it; tests use a fake.
class ServiceDialogs {
public:
    virtual ~ServiceDialogs() = default;

    // The output-kind chooser, loaded, shown modally and unloaded: its Tag,
    // the chosen kind code as decimal text ("15", "2", "3", "1", "14" or
    // "5"), "0" when the user cancelled or closed it.
    virtual QString ChooseOutputType() = 0;

    // Runs the properties dialog of outputType once, modally, handed
    // `output` (a new output with default settings to add one, the service's
    // output to edit it), and unloads it. The result: after OK a new output
    // built from the fields; after Cancel or the close box nullptr. The dialog
    // never changes `output`.
    virtual OutputPtr RunOutputProperties(qint32 outputType, const OutputPtr& output) = 0;

    // Loads the service settings dialog for serviceNumber.
    virtual std::unique_ptr<ServiceSettingsDialog> LoadServiceSettings(qint16 serviceNumber) = 0;
};
