/*
 * Lookups and edits each load a fresh document, work on its lines and, for edits that changed
 * something, save the whole of it. Between calls only the path and the owner-only flag are kept.
 * Loading tells a missing file, which counts as an empty document, from one that cannot be read;
 * an edit stops at the latter instead of replacing it with nearly empty content. Saving goes
 * through QSaveFile, so the target is replaced only at the commit.
 */
#include "platform/IniFile.h"

#include "platform/IniDocument.h"
#include "platform/RegularFile.h"
#include "platform/TolvaneHome.h"

#include <QFile>
#include <QSaveFile>

#include <limits>
#include <optional>

namespace {

// Larger than any settings file could be.
constexpr qint64 kMaxBytes = 16 * 1024 * 1024;

// The file's lines; an empty document for a missing file, nullopt when an
// existing file cannot be read. Anything that is no regular file (a named
// pipe would block the open) is never opened, and one larger than any
// settings file could be is not read: it reads as the defaults, and a write
// fails and leaves it there.
std::optional<IniDocument> load(const QString& path) {
    QByteArray bytes;
    switch (ReadRegularFile(path, kMaxBytes, bytes)) {
    case RegularFileRead::Read:
        return IniDocument::parse(bytes);
    case RegularFileRead::Missing:
        // An empty document rather than a failure lets the first write create the file.
        return IniDocument();
    case RegularFileRead::NotRegular:
    case RegularFileRead::Failed:
    case RegularFileRead::TooLarge:
        break;
    }
    return std::nullopt;
}

bool save(const QString& path, const IniDocument& document, bool ownerOnly) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // Narrowed before the first byte is written, so the content is never
    // readable by others.
    if (ownerOnly && !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        file.cancelWriting();
        return false;
    }
    const QByteArray bytes = document.toBytes();
    // A short write must not be committed; cancelling leaves the old file in place.
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

// A line feed would split an entry in two at the next load, and a carriage return ending a value
// would be taken for part of the line end.
bool holdsLineBreak(const QString& text) {
    return text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n'));
}

// Windows profile rule for numbers: optional sign, then decimal digits.
std::optional<int> leadingInt(const QString& text) {
    const QString trimmed = text.trimmed();
    qsizetype at = 0;
    const bool negative = at < trimmed.size() && trimmed.at(at) == QLatin1Char('-');
    if (at < trimmed.size() &&
        (trimmed.at(at) == QLatin1Char('-') || trimmed.at(at) == QLatin1Char('+')))
        ++at;
    const qsizetype firstDigit = at;
    qint64 number = 0;
    // One above the int maximum, so that -2147483648 can still be reached, while the positive side
    // is cut to 2147483647 at the end. Applying the limit at every digit keeps long digit runs
    // from overflowing the 64-bit number.
    constexpr qint64 limit = qint64(std::numeric_limits<int>::max()) + 1;
    for (; at < trimmed.size() && trimmed.at(at) >= QLatin1Char('0') &&
           trimmed.at(at) <= QLatin1Char('9');
         ++at)
        number = qMin(limit, number * 10 + (trimmed.at(at).unicode() - '0'));
    // A bare sign or "x5" has no leading digits and gives no number, while "12ab" gives 12.
    if (at == firstDigit)
        return std::nullopt;
    if (negative)
        return int(-number);
    return int(qMin(number, qint64(std::numeric_limits<int>::max())));
}

QString cutToBuffer(const QString& text, int bufferSize) {
    // One place is kept for the terminating null of a Windows buffer. Size 0 must be caught here,
    // as left(-1) would return the whole text.
    return bufferSize <= 1 ? QString() : text.left(bufferSize - 1);
}

QString withoutTrailingBlanks(const QString& text) {
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).isSpace())
        --end;
    return text.left(end);
}

} // namespace

IniFile::IniFile(const QString& path) : m_path(resolvePath(path)) {}

QString IniFile::resolvePath(const QString& name) {
    // An empty name stays empty instead of resolving to the folder itself.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
        return name;
    return TolvaneHome::windowsDir() + QLatin1Char('/') + name;
}

bool IniFile::isReadable() const {
    QByteArray bytes;
    return ReadRegularFile(m_path, kMaxBytes, bytes) == RegularFileRead::Read;
}

QString IniFile::readString(const QString& section, const QString& key, const QString& defaultValue,
                            int bufferSize) const {
    const auto document = load(m_path);
    if (document) {
        // Names are trimmed because the document compares them with trimmed ones; " A " would
        // otherwise match nothing.
        const int header = document->findSection(section.trimmed());
        const int line = header < 0 ? -1 : document->findKey(header, key.trimmed());
        if (line >= 0)
            return cutToBuffer(document->valueAt(line), bufferSize);
    }
    return cutToBuffer(withoutTrailingBlanks(defaultValue), bufferSize);
}

int IniFile::readInt(const QString& section, const QString& key, int defaultValue) const {
    // With an empty default, a missing key, an empty value and an unreadable file all end up
    // without digits and so give `defaultValue`.
    const QString text = readString(section, key, QString());
    return leadingInt(text).value_or(defaultValue);
}

bool IniFile::writeString(const QString& section, const QString& key, const QString& value) {
    return writeStrings({{section, key, value}});
}

bool IniFile::writeStrings(const QList<Entry>& entries) {
    for (const Entry& entry : entries) {
        const QString sectionName = entry.section.trimmed();
        const QString keyName = entry.key.trimmed();
        // Such names would not read back: key "a=b" with value "c" would return as key "a" with
        // value "b=c", and a "]" would end the section name early.
        if (holdsLineBreak(sectionName) || holdsLineBreak(keyName) || holdsLineBreak(entry.value) ||
            sectionName.contains(QLatin1Char(']')) || keyName.contains(QLatin1Char('=')))
            return false;
    }
    auto document = load(m_path);
    if (!document)
        return false;
    bool changed = false;
    // setValue stands left of the || so that it still runs for later entries once one has changed
    // something.
    for (const Entry& entry : entries)
        changed = document->setValue(entry.section.trimmed(), entry.key.trimmed(), entry.value) ||
                  changed;
    // Values that are already in place skip the save and count as success.
    return !changed || save(m_path, *document, m_ownerOnly);
}

bool IniFile::deleteKey(const QString& section, const QString& key) {
    auto document = load(m_path);
    if (!document)
        return false;
    const int header = document->findSection(section.trimmed());
    const int line = header < 0 ? -1 : document->findKey(header, key.trimmed());
    if (line < 0)
        return true;
    document->removeLines(line, line + 1);
    return save(m_path, *document, m_ownerOnly);
}

bool IniFile::deleteSection(const QString& section) {
    auto document = load(m_path);
    if (!document)
        return false;
    const int header = document->findSection(section.trimmed());
    if (header < 0)
        return true;
    // The range also takes the comments and blank lines that stand before the next header.
    document->removeLines(header, document->sectionEnd(header));
    return save(m_path, *document, m_ownerOnly);
}

QStringList IniFile::sectionNames() const {
    const auto document = load(m_path);
    return document ? document->sectionNames() : QStringList();
}

QStringList IniFile::keyNames(const QString& section) const {
    const auto document = load(m_path);
    // An unreadable file and a missing section both give -1, so the document is used below only
    // when there is one.
    const int header = document ? document->findSection(section.trimmed()) : -1;
    return header < 0 ? QStringList() : document->keyNames(header);
}
