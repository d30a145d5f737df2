/*
 * Splits INI bytes into lines that keep their own line ends, and answers lookups by scanning those
 * lines, with no separate index to keep in step. Callers first find a section header, then pass
 * its line index to the key functions, which stop at the next header. Edits work on the same list,
 * and writing joins it again. An insertion or removal shifts the lines after it, so indices found
 * earlier must then be looked up again.
 */
#include "platform/IniDocument.h"

#include "platform/Cp1252.h"

namespace {

bool isComment(const QString& trimmed) {
    return trimmed.startsWith(QLatin1Char(';'));
}

bool sameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

void appendUnique(QStringList& names, const QString& name) {
    if (!names.contains(name, Qt::CaseInsensitive))
        names.append(name);
}

} // namespace

IniDocument IniDocument::parse(const QByteArray& bytes) {
    IniDocument document;
    const QString text = Cp1252::decode(bytes);
    qsizetype from = 0;
    // Text that ends in a line feed yields no extra empty line: "a\n" is one line, and empty input
    // gives none.
    while (from < text.size()) {
        const qsizetype feed = text.indexOf(QLatin1Char('\n'), from);
        if (feed < 0) {
            document.m_lines.push_back({text.mid(from), QString()});
            break;
        }
        const bool crlf = feed > from && text.at(feed - 1) == QLatin1Char('\r');
        const qsizetype textEnd = crlf ? feed - 1 : feed;
        document.m_lines.push_back(
            {text.mid(from, textEnd - from), crlf ? QStringLiteral("\r\n") : QStringLiteral("\n")});
        from = feed + 1;
    }
    return document;
}

QByteArray IniDocument::toBytes() const {
    QString text;
    for (const Line& line : m_lines)
        text += line.text + line.end;
    return Cp1252::encode(text);
}

std::optional<QString> IniDocument::sectionName(const QString& line) {
    const QString trimmed = line.trimmed();
    if (!trimmed.startsWith(QLatin1Char('[')))
        return std::nullopt;
    const qsizetype close = trimmed.indexOf(QLatin1Char(']'));
    // Without a closing bracket the rest of the line is the name, so "[ A ]x" and "[ A" both give
    // "A".
    return trimmed.mid(1, close < 0 ? -1 : close - 1).trimmed();
}

std::optional<QString> IniDocument::keyName(const QString& line) {
    const QString trimmed = line.trimmed();
    const qsizetype equals = trimmed.indexOf(QLatin1Char('='));
    // The prefix tests keep ";a=1" and "[a=1]" from counting as keys. A line "=1" does count, with
    // an empty name.
    if (equals < 0 || isComment(trimmed) || trimmed.startsWith(QLatin1Char('[')))
        return std::nullopt;
    return trimmed.left(equals).trimmed();
}

int IniDocument::findSection(const QString& section) const {
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        const auto name = sectionName(m_lines[i].text);
        if (name && sameName(*name, section))
            return int(i);
    }
    return -1;
}

int IniDocument::sectionEnd(int sectionLine) const {
    int line = sectionLine + 1;
    while (line < int(m_lines.size()) && !sectionName(m_lines[line].text))
        ++line;
    return line;
}

// Callers must rule out -1 from findSection first: as `sectionLine` it would select the lines
// before the first header.
int IniDocument::findKey(int sectionLine, const QString& key) const {
    const int end = sectionEnd(sectionLine);
    for (int line = sectionLine + 1; line < end; ++line) {
        const auto name = keyName(m_lines[line].text);
        if (name && sameName(*name, key))
            return line;
    }
    return -1;
}

QStringList IniDocument::sectionNames() const {
    QStringList names;
    for (const Line& line : m_lines) {
        if (const auto name = sectionName(line.text))
            appendUnique(names, *name);
    }
    return names;
}

QStringList IniDocument::keyNames(int sectionLine) const {
    QStringList names;
    const int end = sectionEnd(sectionLine);
    for (int line = sectionLine + 1; line < end; ++line) {
        if (const auto name = keyName(m_lines[line].text))
            appendUnique(names, *name);
    }
    return names;
}

QString IniDocument::valueAt(int line) const {
    const QString& text = m_lines[line].text;
    // Only the first equals sign splits the line, so "a=b=c" gives "b=c".
    QString value = text.mid(text.indexOf(QLatin1Char('=')) + 1).trimmed();
    if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
        value = value.mid(1, value.size() - 2);
    return value;
}

bool IniDocument::setValue(const QString& section, const QString& key, const QString& value) {
    int header = findSection(section);
    if (header < 0) {
        // A blank line goes in only after a last line that holds text, so an empty document starts
        // with the header itself.
        const bool separate = !m_lines.empty() && !m_lines.back().text.trimmed().isEmpty();
        if (separate)
            insertLine(int(m_lines.size()), QString());
        header = int(m_lines.size());
        insertLine(header, QLatin1Char('[') + section + QLatin1Char(']'));
    }
    const int existing = findKey(header, key);
    if (existing >= 0) {
        // The key keeps the spelling it has in the file.
        const QString text = *keyName(m_lines[existing].text) + QLatin1Char('=') + value;
        // The whole rebuilt line is compared, so setting "1" on "a = 1" rewrites it as "a=1" and
        // counts as a change.
        if (m_lines[existing].text == text)
            return false;
        m_lines[existing].text = text;
        return true;
    }
    // After the section's last non-blank line, before the blank lines that
    // separate it from the next section.
    int at = sectionEnd(header);
    // Stops right below the header, so a section of nothing but blank lines gets its key directly
    // under it.
    while (at > header + 1 && m_lines[at - 1].text.trimmed().isEmpty())
        --at;
    insertLine(at, key + QLatin1Char('=') + value);
    return true;
}

// `to` is one past the last line removed, which lets sectionEnd() be passed as it is.
void IniDocument::removeLines(int from, int to) {
    m_lines.erase(m_lines.begin() + from, m_lines.begin() + to);
}

// The first line end found sets the style of new lines, even when the file mixes both kinds.
QString IniDocument::newLineEnd() const {
    for (const Line& line : m_lines) {
        if (!line.end.isEmpty())
            return line.end;
    }
    return QStringLiteral("\r\n");
}

void IniDocument::insertLine(int at, const QString& text) {
    // A document of one line without an end gives CR LF to both that line and the new one.
    const QString end = newLineEnd();
    // A last line without a line end gets one before anything follows it.
    if (at == int(m_lines.size()) && !m_lines.empty() && m_lines.back().end.isEmpty())
        m_lines.back().end = end;
    m_lines.insert(m_lines.begin() + at, Line{text, end});
}
