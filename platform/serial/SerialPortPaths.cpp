/*
 * Asks the settings store for a port's path at each call, keeping no copy here, and falls back to
 * a numbered default.
 */
#include "platform/serial/SerialPortPaths.h"

#include "platform/Cp1252.h"
#include "platform/SettingsStore.h"

namespace {

const QString kPortsKey = QStringLiteral("Software\\Tolvane\\SerialPorts");

QString configuredPath(int portNumber) {
    const auto value = SettingsStore::instance().readValue(HKEY_LOCAL_MACHINE, kPortsKey,
                                                           QStringLiteral("COM%1").arg(portNumber));
    // A value of any non-string type counts as unset, so the port gets its default path.
    if (!value || (value->type != SettingsValueType::String &&
                   value->type != SettingsValueType::ExpandString))
        return {};
    // Trimming turns a blank value into an empty one, which devicePath treats as unset.
    return Cp1252::decode(value->data).trimmed();
}

} // namespace

QString SerialPortPaths::devicePath(int portNumber) {
    if (portNumber < 1)
        return {};
    const QString path = configuredPath(portNumber);
    if (!path.isEmpty())
        return path;
    return QStringLiteral("/dev/ttyS%1").arg(portNumber - 1);
}
