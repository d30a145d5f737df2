/*
 * Cuts an item field out of a text by successive narrowing (HTML cell, line, character position,
 * prefix, length, suffix) and then cleans up the piece found. Each step works on what the step
 * before it left, so their order is part of a rule's meaning. The rules are held in global
 * pointers that are empty until CreateFieldRules runs; LoadGenericTextFieldSettings then fills
 * those that exist from the INI file, and ReleaseFieldRules empties the pointers again. One table
 * of integer keys serves both reading and writing, and one table of slots serves creating, loading
 * and releasing.
 */
#include "FieldRule.h"

#include "HtmlToText.h"
#include "core/TextHelpers.h"
#include "platform/IniFile.h"
#include "platform/TolvaneHome.h"

#include <algorithm>
#include <limits>

namespace {

constexpr int kTextValueBuffer = 256; // up to 255 characters

struct HtmlCell {
    bool found = false;
    qsizetype contentStart = 0; // from 0
    QString content;
};

// Cell n (from 1) in the order in which the "<td" tags stand: its content
// runs from the ">" that ends the tag to the next "</td". Every round starts
// further on, and the closing tag found last is reused while it still lies
// ahead, so a long text is searched in one pass.
HtmlCell findHtmlCell(const QString& text, qint32 n) {
    // For "<td>A</td><td>B</td>" and n = 2, the first round has its content at 4 and its closing
    // tag at 5. The second finds "<td" at 10, content at 14 and closing tag at 15, which gives
    // "B".
    qint32 count = 0;
    qsizetype search = 0;
    qsizetype close = -1;
    for (;;) {
        const qsizetype open = text.indexOf(QLatin1String("<td"), search, Qt::CaseInsensitive);
        if (open < 0)
            return {};
        const qsizetype tagEnd = text.indexOf(QLatin1Char('>'), open + 3);
        if (tagEnd < 0)
            return {};
        const qsizetype contentStart = tagEnd + 1;
        ++count;
        // A closing tag right at contentStart is still good: it ends an empty cell. Only one that
        // lies behind has to be searched again.
        if (close < contentStart) {
            close = text.indexOf(QLatin1String("</td"), contentStart, Qt::CaseInsensitive);
            if (close < 0)
                return {};
        }
        if (count == n)
            return {true, contentStart, text.mid(contentStart, close - contentStart)};
        // Going on from the content, not from the closing tag, lets a cell nested in another be
        // counted too.
        search = contentStart;
    }
}

// The text from line n (from 1, lines ended by LF) to its end; npos-like -1
// when the text has fewer lines.
qsizetype lineStart(const QString& text, qint32 n) {
    qsizetype pos = 0;
    for (qint32 line = 1; line < n; ++line) {
        const qsizetype lf = text.indexOf(QLatin1Char('\n'), pos);
        if (lf < 0)
            return -1;
        pos = lf + 1;
    }
    return pos;
}

QString applyCase(const QString& text, qint32 correctCase) {
    switch (correctCase) {
    case 1:
        return text.toUpper();
    case 2:
        return text.toLower();
    case 3:
        return ToProperCase(text);
    default:
        return text;
    }
}

qint32 toLong(qint64 value) {
    constexpr qint64 lowest = std::numeric_limits<qint32>::min();
    constexpr qint64 highest = std::numeric_limits<qint32>::max();
    return static_cast<qint32>(std::clamp(value, lowest, highest));
}

// Integer settings in the order they are read and written.
struct IntegerKey {
    const char* suffix;
    qint32 cTextField::*member;
};
// A new integer setting needs just an entry here to be both read and written.
constexpr IntegerKey kIntegerKeys[] = {
    {".LineNumber", &cTextField::LineNumber},
    {".Start", &cTextField::Start},
    {".Length", &cTextField::Length},
    {".CorrectCase", &cTextField::CorrectCase},
    {".HTMLCellNumber", &cTextField::HTMLCellNumber},
};

QString keyName(const QString& prefix, const char* suffix) {
    return prefix + QLatin1String(suffix);
}

} // namespace

qint32 cTextField::LastStartPosition() const {
    return toLong(m_lastStart);
}

qint32 cTextField::LastEndPosition() const {
    return toLong(m_lastEnd);
}

bool cTextField::HasSettings() const {
    // Letter case and blank replacements don't count, as they change a field but can't locate one.
    return !Prefix().isEmpty() || !Suffix().isEmpty() || Start >= 1 || Length >= 1 ||
           LineNumber >= 1 || HTMLCellNumber >= 1;
}

QString cTextField::GetField(const QString& Source, const QString& Default) {
    m_lastStart = 0;
    m_lastEnd = 0;
    // The default stands in for an empty cut only; a field that becomes empty in finishField is
    // returned empty.
    const QString cut = cutField(Source);
    if (cut.isEmpty())
        return Default;
    // Measured before finishField, whose replacements may change the length, so that the positions
    // refer to the source.
    m_lastEnd = m_lastStart + cut.size();
    return finishField(cut);
}

// Narrows the source to the field; the empty text stands for "use the
// default" (a missing piece, or nothing left).
QString cTextField::cutField(const QString& Source) {
    // Example: prefix "Now: " and suffix " - " on "Now: Ann - Song". The prefix is found at 0 and
    // leaves "Ann - Song" with start 0 + 5 + 1 = 6; the suffix is then found at 3 and leaves
    // "Ann".
    QString text = Source;
    bool located = false;
    if (!text.isEmpty() && HTMLCellNumber >= 1) {
        const HtmlCell cell = findHtmlCell(text, HTMLCellNumber);
        if (!cell.found) {
            m_lastStart = 0;
            return {};
        }
        text = cell.content;
        m_lastStart += cell.contentStart + 1;
        located = true;
    }
    if (!text.isEmpty() && LineNumber >= 1) {
        const qsizetype pos = lineStart(text, LineNumber);
        if (pos < 0) {
            m_lastStart = 0;
            return {};
        }
        // The text keeps all following lines too; only a length or a suffix ends the field
        // earlier.
        text = text.mid(pos);
        m_lastStart += pos + 1;
        located = true;
    }
    if (!text.isEmpty() && Start >= 1) {
        // Start counts within the cell or line already selected. A start beyond the text leaves
        // nothing, so the default is used.
        m_lastStart += Start;
        text = text.mid(Start - 1);
        located = true;
    }
    const QString prefix = Prefix();
    if (!text.isEmpty() && !prefix.isEmpty()) {
        const qsizetype found = text.indexOf(prefix, 0, Qt::CaseInsensitive);
        if (found < 0)
            return {};
        text = text.mid(found + prefix.size());
        m_lastStart += found + prefix.size() + 1;
        located = true;
    }
    if (!located)
        return {};
    // The length is applied before the suffix is searched, so the suffix must lie within these
    // characters: length 5 and suffix ")" on "Abcdefg)" find no field.
    if (Length >= 1)
        text = text.left(Length);
    const QString suffix = Suffix();
    if (!text.isEmpty() && !suffix.isEmpty()) {
        const qsizetype found = text.indexOf(suffix, 0, Qt::CaseInsensitive);
        if (found < 0)
            return {};
        text = text.left(found);
    }
    return text;
}

// Replacements, HTML and letter case, on a field already cut.
QString cTextField::finishField(QString text) const {
    if (m_replaceWithSpaces) {
        for (const QString& entry : *m_replaceWithSpaces) {
            // Entries are decoded here, at use, because the list keeps them as written for
            // WriteToConfigFile. An empty search text would match at every position and put blanks
            // between all characters, hence the check.
            const QString decoded = DecodeHexCodes(entry);
            if (!decoded.isEmpty())
                text.replace(decoded, QStringLiteral(" "), Qt::CaseInsensitive);
        }
    }
    // A closing tag is what marks the field as HTML. Letter case comes last so that it also
    // applies to the converted text.
    if (text.contains(QLatin1String("</")))
        text = HtmlToText(text);
    return applyCase(text, CorrectCase);
}

void cTextField::ReadFromConfigFile(const QString& ConfigFileName, const QString& INISection,
                                    const QString& IniValuePrefix) {
    if (ConfigFileName.isEmpty() || INISection.isEmpty() || IniValuePrefix.isEmpty())
        return;
    const IniFile ini(ConfigFileName);
    for (const IntegerKey& key : kIntegerKeys) {
        // A missing key reads as 0 and keeps the present setting, so the file can't set a value
        // back to 0.
        const int value = ini.readInt(INISection, keyName(IniValuePrefix, key.suffix), 0);
        if (value > 0)
            this->*key.member = value;
    }
    const auto readText = [&](const char* suffix) {
        return ini.readString(INISection, keyName(IniValuePrefix, suffix), QString(),
                              kTextValueBuffer);
    };
    m_marks.ReadFromConfigFile(ConfigFileName, INISection, IniValuePrefix);
    // The split comes before any decoding, so a plain comma always separates entries, and blanks
    // around an entry belong to it.
    const QString replacements = readText(".ReplaceWithSpaces");
    if (!replacements.isEmpty())
        m_replaceWithSpaces = replacements.split(QLatin1Char(','));
}

void cTextField::WriteToConfigFile(const QString& ConfigFileName, const QString& INISection,
                                   const QString& IniValuePrefix) const {
    if (ConfigFileName.isEmpty() || INISection.isEmpty() || IniValuePrefix.isEmpty())
        return;
    IniFile ini(ConfigFileName);
    // Deleting the key of an unset value keeps an older value in the file from coming back at the
    // next read.
    const auto writeOrDelete = [&](const char* suffix, const QString& value) {
        const QString key = keyName(IniValuePrefix, suffix);
        if (value.isEmpty())
            ini.deleteKey(INISection, key);
        else
            ini.writeString(INISection, key, value);
    };
    for (const IntegerKey& key : kIntegerKeys) {
        const qint32 value = this->*key.member;
        writeOrDelete(key.suffix, value != 0 ? QString::number(value) : QString());
    }
    m_marks.WriteToConfigFile(ConfigFileName, INISection, IniValuePrefix);
    writeOrDelete(".ReplaceWithSpaces",
                  m_replaceWithSpaces ? m_replaceWithSpaces->join(QLatin1Char(',')) : QString());
}

std::unique_ptr<cTextField> ItemTitleRule;
std::unique_ptr<cTextField> ItemArtistRule;
std::unique_ptr<cTextField> ItemTypeRule;
std::unique_ptr<cTextField> ItemStatusRule;
std::unique_ptr<cTextField> ItemHDReferenceRule;
std::unique_ptr<cTextField> ItemLengthRule;

namespace {

// Points to the global pointer, not to the rule, so a slot stays valid when its rule is replaced
// or released.
struct RuleSlot {
    std::unique_ptr<cTextField>* rule;
    const char* keyPrefix;
};
const RuleSlot kRuleSlots[] = {
    {&ItemTitleRule, "ItemTitle"},
    {&ItemArtistRule, "ItemArtist"},
    {&ItemTypeRule, "ItemType"},
    {&ItemStatusRule, "ItemStatus"},
    {&ItemHDReferenceRule, "ItemHDReference"},
    {&ItemLengthRule, "ItemLength"},
};

} // namespace

void CreateFieldRules() {
    // Assigning destroys the rule held before, so a plain pointer to an old rule must not be kept
    // across this call.
    for (const RuleSlot& slot : kRuleSlots)
        *slot.rule = std::make_unique<cTextField>();
}

void ReleaseFieldRules() {
    for (const RuleSlot& slot : kRuleSlots)
        slot.rule->reset();
}

QString GenericIniPath() {
    return TolvaneHome::root() + QStringLiteral("/Generic.ini");
}

void LoadGenericTextFieldSettings() {
    const QString path = GenericIniPath();
    // Loading again merges into the present settings; for a fresh start CreateFieldRules has to
    // run first.
    for (const RuleSlot& slot : kRuleSlots) {
        if (*slot.rule)
            (*slot.rule)
                ->ReadFromConfigFile(path, QStringLiteral("ZNTSource"),
                                     QLatin1String(slot.keyPrefix));
    }
}
