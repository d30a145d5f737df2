/*
 * Turns a key and everything below it into registry text. exportRegedit4 checks the root and the
 * key, lets displayPath restore the stored spelling, and passes that path to an Exporter, which
 * walks the tree and appends one section per key to its text. Names and values are fetched from
 * the store by separate calls, so a value can be listed and yet not be read. An unknown root or a
 * missing key gives the header alone.
 */
#include "platform/SettingsStore.h"

#include "platform/Cp1252.h"
#include "platform/SettingsKeyPath.h"

// The REGEDIT4 text of a key tree, for support files. Lines end with CR LF as
// in the files the registry editor writes.

namespace {

using namespace SettingsKeyPath;

const QString kEol = QStringLiteral("\r\n");

QString quoted(const QString& text) {
    QString escaped = text;
    // Backslashes are doubled first. In the other order the backslash put before a quote would
    // itself be doubled, and the quote would end the string early.
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    escaped.replace(QLatin1Char('"'), QStringLiteral("\\\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

QString hexBytes(const QByteArray& data) {
    QStringList bytes;
    // The cast keeps bytes above 7f from counting as negative where char is signed. Two digits
    // each: the bytes 65 and 10 give "41,0a".
    for (const char byte : data)
        bytes.append(QStringLiteral("%1").arg(uchar(byte), 2, 16, QLatin1Char('0')));
    return bytes.join(QLatin1Char(','));
}

// The data part of a value line: a string in quotes, a number as dword:,
// anything else (or a string holding a line break) as hex bytes.
QString dataText(const SettingsValue& value) {
    if (value.type == SettingsValueType::String) {
        const QString text = Cp1252::decode(value.data);
        // A quoted string has to fit on one line, so text with a line break or a null character
        // falls through to the hex form, which carries its type number.
        if (!text.contains(QLatin1Char('\r')) && !text.contains(QLatin1Char('\n')) &&
            !text.contains(QChar(0)))
            return quoted(text);
    }
    if (value.type == SettingsValueType::DWord && value.data.size() == 4) {
        // The lowest byte comes first: 01 02 00 00 gives 0x201, written as dword:00000201. A DWord
        // that is not four bytes long goes out as hex instead.
        const quint32 number = quint32(uchar(value.data[0])) | quint32(uchar(value.data[1])) << 8 |
                               quint32(uchar(value.data[2])) << 16 |
                               quint32(uchar(value.data[3])) << 24;
        return QStringLiteral("dword:%1").arg(number, 8, 16, QLatin1Char('0'));
    }
    const QString prefix = value.type == SettingsValueType::Binary
                               ? QStringLiteral("hex:")
                               : QStringLiteral("hex(%1):").arg(int(value.type));
    return prefix + hexBytes(value.data);
}

bool isRedacted(const QString& name, const QStringList& redactedNames) {
    for (const QString& part : redactedNames) {
        // Matches any part of the name, so "pass" also covers "UserPassword". Empty entries are
        // skipped because every name contains the empty text, which would redact everything.
        if (!part.isEmpty() && name.contains(part, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

// The key's path in the spelling its levels were created with.
QString displayPath(const SettingsStore& store, qint32 root, const QString& key) {
    QString path;
    for (const QString& level : levels(normalize(key))) {
        const QString parent = path;
        const QString wanted = fold(lastLevel(level));
        // The caller's spelling stays when no stored name matches. With "Software\Tolvane" in the
        // store, "software\TOLVANE" comes out as stored, each level being looked up under the
        // parent already respelled.
        QString spelled = lastLevel(level);
        for (const QString& name : store.subKeyNames(root, parent)) {
            if (fold(name) == wanted)
                spelled = name;
        }
        path = parent.isEmpty() ? spelled : parent + QLatin1Char('\\') + spelled;
    }
    return path;
}

class Exporter {
public:
    Exporter(const SettingsStore& store, qint32 root, const QStringList& redactedNames)
        : m_store(store), m_root(root), m_redacted(redactedNames) {}

    void addTree(const QString& key) {
        // The parent's section comes before those of its subkeys, each subtree being finished
        // before the next one starts.
        addSection(key);
        for (const QString& child : m_store.subKeyNames(m_root, key))
            addTree(key.isEmpty() ? child : key + QLatin1Char('\\') + child);
    }

    QString text() const { return m_text; }

private:
    void addSection(const QString& key) {
        const QStringList names = m_store.valueNames(m_root, key);
        // The root itself gets a section only when it holds values.
        if (key.isEmpty() && names.isEmpty())
            return;
        const QString section =
            key.isEmpty() ? rootName(m_root) : rootName(m_root) + QLatin1Char('\\') + key;
        m_text += QLatin1Char('[') + section + QLatin1Char(']') + kEol;
        for (const QString& name : names) {
            // Leaves out the whole line, name included; the key's section header stays even when
            // no value is left.
            if (isRedacted(name, m_redacted))
                continue;
            const auto value = m_store.readValue(m_root, key, name);
            if (!value)
                continue;
            // The empty name is the key's default value, which the format writes as a bare @
            // without quotes.
            const QString nameText = name.isEmpty() ? QStringLiteral("@") : quoted(name);
            m_text += nameText + QLatin1Char('=') + dataText(*value) + kEol;
        }
        m_text += kEol;
    }

    const SettingsStore& m_store;
    qint32 m_root;
    QStringList m_redacted;
    QString m_text;
};

} // namespace

QString SettingsStore::exportRegedit4(qint32 root, const QString& key,
                                      const QStringList& redactedNames) const {
    Exporter exporter(*this, root, redactedNames);
    if (isValidRoot(root) && keyExists(root, key))
        exporter.addTree(displayPath(*this, root, key));
    return QStringLiteral("REGEDIT4") + kEol + kEol + exporter.text();
}
