#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// An INI file read and written by the rules of the Windows profile functions:
// section and key names compare without regard to letter case; values are
// trimmed of blanks and lose enclosing double quotes; lines starting with ";"
// are comments. The file is read again on every call (other programs may
// change it), in windows-1252. A missing file, or one that is no regular
// file (a named pipe), reads as the defaults; a write into the latter fails.
// Writes keep every unrelated line, comment and line end (CR LF or LF; a new
// file gets CR LF) and replace the file atomically.
class IniFile {
public:
    // A bare file name (no "/" or "\") lies in the Windows folder stand-in.
    explicit IniFile(const QString& path);

    QString path() const { return m_path; }
    // Every write leaves the file readable and writable by its owner only
    // (for files that hold secrets).
    void setOwnerOnly(bool ownerOnly) { m_ownerOnly = ownerOnly; }
    // The file a name stands for: bare names resolve into
    // TolvaneHome::windowsDir(); any other path is kept as given.
    static QString resolvePath(const QString& name);

    // Whether the file is there and reads: false for a missing file and for
    // every file that reads as the defaults although it is there (no regular
    // file, too large, or a failed read).
    bool isReadable() const;

    // The key's value cut to bufferSize - 1 characters; the default (without
    // trailing blanks, cut the same way) when the section or key is missing.
    QString readString(const QString& section, const QString& key, const QString& defaultValue,
                       int bufferSize = 255) const;
    // The value's leading decimal number (blanks, an optional sign, digits;
    // held within the int range); the default when the key is missing or the
    // value starts with no number.
    int readInt(const QString& section, const QString& key, int defaultValue) const;

    // Sets a key, adding the section and key when missing. False when the file
    // cannot be read or written, or when a name or the value would not stay on
    // one line (a line break; "=" in a key, "]" in a section name).
    bool writeString(const QString& section, const QString& key, const QString& value);

    // One key to set by writeStrings.
    struct Entry {
        QString section;
        QString key;
        QString value;
    };
    // Sets every key in one replacement of the file, so that the values land
    // together or not at all. False, with the file unchanged, when any entry
    // would be refused by writeString or the file cannot be read or written.
    bool writeStrings(const QList<Entry>& entries);
    // A missing file, section or key is no error.
    bool deleteKey(const QString& section, const QString& key);
    // Removes the section's header and every line up to the next section.
    bool deleteSection(const QString& section);

    // Names in file order, each once (the first spelling).
    QStringList sectionNames() const;
    QStringList keyNames(const QString& section) const;

private:
    QString m_path;
    bool m_ownerOnly = false;
};
