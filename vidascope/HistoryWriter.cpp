/*
 * Hands the value unchanged to the shared settings store and returns the store's own result.
 */
#include "vidascope/HistoryWriter.h"

#include "platform/SettingsStore.h"

bool WriteRegistryStringAlways(qint32 root, const QString& key, const QString& valueName,
                               const QString& value) {
    return SettingsStore::instance().writeString(root, key, valueName, value);
}
