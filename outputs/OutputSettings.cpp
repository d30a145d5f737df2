/*
 * Maps a setting to a registry value: the constructor fixes the key for a service and output kind,
 * Name() adds the output number, and the readers and writers pass both to the registry helpers
 * under HKEY_LOCAL_MACHINE, so the settings are shared by the machine's users.
 */
#include "outputs/OutputSettings.h"

#include "core/LeadingNumber.h"
#include "core/OutputTypes.h"
#include "core/Registry.h"

OutputSettings::OutputSettings(qint16 serviceNumber, qint32 outputType, qint16 outputNumber)
    : m_key(QStringLiteral("Software\\Tolvane\\ZNT\\Service") + QString::number(serviceNumber) +
            QLatin1Char('\\') + OutputTypeSubkey(outputType)),
      m_number(QString::number(outputNumber)) {}

// Outputs of one kind share a key, and the number alone keeps them apart: "ServerPort" of output 2
// is stored as "ServerPort2".
QString OutputSettings::Name(const char* setting) const {
    return QLatin1String(setting) + m_number;
}

QString OutputSettings::Text(const char* setting, const QString& fallback) const {
    return GetRegistryStringOrDefault(HKEY_LOCAL_MACHINE, m_key, Name(setting), fallback);
}

QString OutputSettings::StoredText(const char* setting, const QString& fallback) const {
    return GetRegistryString(HKEY_LOCAL_MACHINE, m_key, Name(setting), fallback);
}

double OutputSettings::Number(const char* setting, const QString& fallback) const {
    // An empty stored text is replaced by the fallback before it is parsed.
    return LeadingNumber(Text(setting, fallback));
}

qint32 OutputSettings::Long(const char* setting, qint32 fallback) const {
    return GetRegistryLong(HKEY_LOCAL_MACHINE, m_key, Name(setting), fallback);
}

void OutputSettings::SaveText(const char* setting, const QString& value,
                              const QString& writeDefault) const {
    SaveRegistryString(HKEY_LOCAL_MACHINE, m_key, Name(setting), value, writeDefault);
}

void OutputSettings::SaveLong(const char* setting, qint32 value, qint32 writeDefault) const {
    SaveRegistryLong(HKEY_LOCAL_MACHINE, m_key, Name(setting), value, writeDefault);
}
