/*
 * Reads a key tree into a flat list and writes it back. Each entry holds its subkey relative to
 * the captured key, so WriteTo can place the values under another key or root.
 */
#include "platform/SettingsKeyCopy.h"

namespace {

QString Below(const QString& key, const QString& subkey) {
    return subkey.isEmpty() ? key : key + QLatin1Char('\\') + subkey;
}

} // namespace

SettingsKeyCopy SettingsKeyCopy::Capture(const SettingsStore& store, qint32 root,
                                         const QString& key) {
    SettingsKeyCopy copy;
    copy.CaptureLevel(store, root, key, QString());
    return copy;
}

void SettingsKeyCopy::CaptureLevel(const SettingsStore& store, qint32 root, const QString& key,
                                   const QString& subkey) {
    const QString path = Below(key, subkey);
    for (const QString& name : store.valueNames(root, path)) {
        if (const auto value = store.readValue(root, path, name))
            m_values.push_back({subkey, name, *value});
    }
    // A subkey without values of its own leaves no entry, so WriteTo does not ask for it.
    for (const QString& child : store.subKeyNames(root, path))
        CaptureLevel(store, root, key, Below(subkey, child));
}

bool SettingsKeyCopy::WriteTo(SettingsStore& store, qint32 root, const QString& key) const {
    bool written = store.createKey(root, key);
    // The write stands before the &&, so one failure does not stop the remaining values.
    for (const Entry& entry : m_values)
        written =
            store.writeValue(root, Below(key, entry.subkey), entry.name, entry.value) && written;
    return written;
}
