#pragma once

#include "service/OutputDialogs.h"

#include <functional>

class MainWindowLink;
class QWidget;

// Runs one output kind's properties dialog modally on `output` and gives
// the new output after OK, nullptr after Cancel or the close box.
using OutputPropertiesRunner = std::function<OutputPtr(const OutputPtr& output)>;

// Each output kind's dialog registers its runner here under its kind code;
// a kind without a runner cannot be edited yet.
void RegisterOutputPropertiesDialog(qint32 outputType, OutputPropertiesRunner runner);
const OutputPropertiesRunner* FindOutputPropertiesDialog(qint32 outputType);

// The configuration dialogs as the service windows use them.
class StandardServiceDialogs final : public ServiceDialogs {
public:
    // The main window receives ServicePropertiesChanged and owns the modal
    // settings dialog; it may be set after construction.
    void SetMainWindow(MainWindowLink* link, QWidget* window);

    QString ChooseOutputType() override;
    OutputPtr RunOutputProperties(qint32 outputType, const OutputPtr& output) override;
    std::unique_ptr<ServiceSettingsDialog> LoadServiceSettings(qint16 serviceNumber) override;

private:
    MainWindowLink* mLink = nullptr;
    QWidget* mWindow = nullptr;
};
