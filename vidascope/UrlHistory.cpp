/*
 * Keeps the opened URLs in memory, newest first, and carries them between runs as numbered
 * registry values, which Load reads and Store rewrites.
 */
#include "vidascope/UrlHistory.h"

#include "core/Registry.h"
#include "platform/SettingsStore.h"
#include "vidascope/HistoryWriter.h"

const QString UrlHistory::RegistryKey =
    QStringLiteral("SOFTWARE\\Tolvane\\Utils") + QStringLiteral("\\Vidaprobe");

QString UrlHistory::ValueName(int number) {
    return QStringLiteral("History") + QString::number(number);
}

void UrlHistory::Opened(const QString& url) {
    m_entries.removeIf(
        [&url](const QString& entry) { return entry.compare(url, Qt::CaseInsensitive) == 0; });
    m_entries.prepend(url);
}

void UrlHistory::Append(const QString& url) {
    m_entries.append(url);
}

void UrlHistory::Load() {
    for (int i = 1; i <= StoredEntries; ++i) {
        const QString url =
            GetRegistryString(HKEY_LOCAL_MACHINE, RegistryKey, ValueName(i), QString());
        // A gap is skipped, so History1 and History3 load as entries 0 and 1, and the next Store
        // renumbers them.
        if (!url.isEmpty())
            Append(url);
    }
}

bool UrlHistory::Store() const {
    SettingsBatch batch(SettingsStore::instance());
    for (int i = 1; i <= StoredEntries; ++i)
        DeleteRegistryValue(HKEY_LOCAL_MACHINE, RegistryKey, ValueName(i));
    bool written = true;
    // The write stands left of && so that it still runs after an earlier one has failed; index 0
    // goes to History1.
    for (int i = 0; i < m_entries.size(); ++i)
        written = WriteRegistryStringAlways(HKEY_LOCAL_MACHINE, RegistryKey, ValueName(i + 1),
                                            m_entries.at(i)) &&
                  written;
    return batch.commit() && written;
}
