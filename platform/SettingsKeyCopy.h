#pragma once

#include "platform/SettingsStore.h"

#include <QString>

#include <utility>
#include <vector>

// The values of a key tree as they were read at one moment: every value of
// the key and of its subkeys with its type and bytes. Writing it back
// reproduces exactly what was read, for settings that the program keeps but
// cannot interpret.
class SettingsKeyCopy {
public:
    // Reads the tree of `key` under `root` from `store`.
    static SettingsKeyCopy Capture(const SettingsStore& store, qint32 root, const QString& key);

    // Writes every captured value back under `key` of `root`; false when a
    // write failed. The key itself is created even when it held no value.
    bool WriteTo(SettingsStore& store, qint32 root, const QString& key) const;

    bool IsEmpty() const { return m_values.empty(); }

private:
    struct Entry {
        QString subkey; // below the captured key; empty for the key itself
        QString name;
        SettingsValue value;
    };
    void CaptureLevel(const SettingsStore& store, qint32 root, const QString& key,
                      const QString& subkey);

    std::vector<Entry> m_values;
};
