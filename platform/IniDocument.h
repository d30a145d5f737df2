#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// The lines of an INI file, kept exactly as read (text and line end) so that
// a change touches only the lines it must. Used by IniFile.
class IniDocument {
public:
    static IniDocument parse(const QByteArray& bytes);
    QByteArray toBytes() const;

    // Line index of the first section header of that name (letter case
    // ignored), or -1.
    int findSection(const QString& section) const;
    // Line index of the first key line of that name in the section starting at
    // `sectionLine`, or -1.
    int findKey(int sectionLine, const QString& key) const;
    // Index one past the section's last line (the next header or the end).
    int sectionEnd(int sectionLine) const;

    QStringList sectionNames() const;
    QStringList keyNames(int sectionLine) const;
    // The value of a key line, blanks trimmed and enclosing double quotes removed.
    QString valueAt(int line) const;

    // Sets the key's line, adding the key (and the section) when missing.
    // False when nothing changed.
    bool setValue(const QString& section, const QString& key, const QString& value);
    void removeLines(int from, int to);

    // Parts of a line.
    static std::optional<QString> sectionName(const QString& line);
    static std::optional<QString> keyName(const QString& line);

private:
    struct Line {
        QString text;
        QString end; // "\r\n", "\n", or empty for a last line without one
    };

    QString newLineEnd() const;
    void insertLine(int at, const QString& text);

    std::vector<Line> m_lines;
};
