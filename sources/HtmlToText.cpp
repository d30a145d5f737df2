/*
 * Reduces HTML to the text it shows, in one pass from left to right. HtmlReader walks the input
 * with m_pos, decides at each "<", "&" or white space what begins there, and reports characters,
 * blanks and line ends to PlainTextSink. The sink alone decides which blanks and breaks reach the
 * output, so the reader can report them freely. Decoded characters go straight to the sink and are
 * not read again, so "&amp;lt;" gives "&lt;" and not "<".
 */
#include "HtmlToText.h"

#include "platform/Cp1252.h"

#include <QStringList>

#include <array>

namespace {

// Named references of the Latin-1 range, in code order from 160.
constexpr std::array<const char16_t*, 96> kLatin1Names = {
    u"nbsp",   u"iexcl",  u"cent",   u"pound",  u"curren", u"yen",    u"brvbar", u"sect",
    u"uml",    u"copy",   u"ordf",   u"laquo",  u"not",    u"shy",    u"reg",    u"macr",
    u"deg",    u"plusmn", u"sup2",   u"sup3",   u"acute",  u"micro",  u"para",   u"middot",
    u"cedil",  u"sup1",   u"ordm",   u"raquo",  u"frac14", u"frac12", u"frac34", u"iquest",
    u"Agrave", u"Aacute", u"Acirc",  u"Atilde", u"Auml",   u"Aring",  u"AElig",  u"Ccedil",
    u"Egrave", u"Eacute", u"Ecirc",  u"Euml",   u"Igrave", u"Iacute", u"Icirc",  u"Iuml",
    u"ETH",    u"Ntilde", u"Ograve", u"Oacute", u"Ocirc",  u"Otilde", u"Ouml",   u"times",
    u"Oslash", u"Ugrave", u"Uacute", u"Ucirc",  u"Uuml",   u"Yacute", u"THORN",  u"szlig",
    u"agrave", u"aacute", u"acirc",  u"atilde", u"auml",   u"aring",  u"aelig",  u"ccedil",
    u"egrave", u"eacute", u"ecirc",  u"euml",   u"igrave", u"iacute", u"icirc",  u"iuml",
    u"eth",    u"ntilde", u"ograve", u"oacute", u"ocirc",  u"otilde", u"ouml",   u"divide",
    u"oslash", u"ugrave", u"uacute", u"ucirc",  u"uuml",   u"yacute", u"thorn",  u"yuml",
};

struct NamedCharacter {
    const char16_t* name;
    char16_t character;
};

// The markup characters and the punctuation that windows-1252 adds.
constexpr std::array<NamedCharacter, 30> kOtherNames = {{
    {u"amp", u'&'},        {u"lt", u'<'},          {u"gt", u'>'},          {u"quot", u'"'},
    {u"apos", u'\''},      {u"euro", u'\u20AC'},   {u"sbquo", u'\u201A'},  {u"fnof", u'\u0192'},
    {u"bdquo", u'\u201E'}, {u"hellip", u'\u2026'}, {u"dagger", u'\u2020'}, {u"Dagger", u'\u2021'},
    {u"circ", u'\u02C6'},  {u"permil", u'\u2030'}, {u"Scaron", u'\u0160'}, {u"lsaquo", u'\u2039'},
    {u"OElig", u'\u0152'}, {u"lsquo", u'\u2018'},  {u"rsquo", u'\u2019'},  {u"ldquo", u'\u201C'},
    {u"rdquo", u'\u201D'}, {u"bull", u'\u2022'},   {u"ndash", u'\u2013'},  {u"mdash", u'\u2014'},
    {u"tilde", u'\u02DC'}, {u"trade", u'\u2122'},  {u"scaron", u'\u0161'}, {u"rsaquo", u'\u203A'},
    {u"oelig", u'\u0153'}, {u"Yuml", u'\u0178'},
}};

// The length of the longest names in both tables, such as "frac14" and "hellip"; it has to grow if
// a longer name is added.
constexpr qsizetype kLongestName = 6;
// Eight digits fit in 32 bits in either base, at most FFFFFFFF in hexadecimal, so the sum in
// readNumericReference cannot overflow.
constexpr qsizetype kMostDigits = 8;

// The character of a named reference without "&" and ";" ("amp", "eacute"),
// matched with its letter case; a null QChar for an unknown name.
QChar namedCharacter(QStringView name) {
    for (std::size_t i = 0; i < kLatin1Names.size(); ++i) {
        // The position in the table is the character code less 160, so the order must not change:
        // "eacute" stands at 73 and gives 233.
        if (name == QStringView(kLatin1Names[i]))
            return QChar(static_cast<char16_t>(160 + i));
    }
    for (const NamedCharacter& entry : kOtherNames) {
        if (name == QStringView(entry.name))
            return QChar(entry.character);
    }
    return QChar();
}

// The no-break space is left out on purpose of the collapsing: it reaches the sink as a visible
// character and is kept.
bool isHtmlSpace(QChar c) {
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\f';
}

bool isAsciiLetter(QChar c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool isAsciiAlnum(QChar c) {
    return isAsciiLetter(c) || (c >= u'0' && c <= u'9');
}

// Builds the plain text: white space collapses into one blank, which is
// written only between visible characters on one line.
class PlainTextSink {
public:
    // A blank is held back until a visible character follows, which keeps blanks off both ends of
    // a line. For "a <br> b" the break drops the first blank and the line start suppresses the
    // second, giving "a", CR LF, "b".
    void character(QChar c) {
        if (m_pendingBlank && !m_out.isEmpty() && !atLineStart())
            m_out += u' ';
        m_pendingBlank = false;
        m_out += c;
    }
    // A code point above FFFF becomes two QChars. A blank held back goes before the first of them
    // and cannot split the pair.
    void codePoint(char32_t code) {
        const QString text = QString::fromUcs4(&code, 1);
        for (QChar c : text)
            character(c);
    }
    void blank() { m_pendingBlank = true; }
    // Writes a break even on an empty line, so two "br" tags in a row leave an empty line between
    // the texts.
    void lineBreak() {
        m_out += QStringLiteral("\r\n");
        m_pendingBlank = false;
    }
    // Ends a line only if it holds something. In "</p><p>" the first edge writes the break and the
    // second finds itself at a line start, so the two give one break.
    void blockEdge() {
        if (!m_out.isEmpty() && !atLineStart())
            lineBreak();
        m_pendingBlank = false;
    }
    // Cuts the line ends left at both ends of the text, for example by a closing block. A blank
    // still held back at this point is dropped, since no character followed it.
    QString finish() {
        qsizetype first = 0;
        qsizetype last = m_out.size();
        while (first < last && (m_out.at(first) == u'\r' || m_out.at(first) == u'\n'))
            ++first;
        while (last > first && (m_out.at(last - 1) == u'\r' || m_out.at(last - 1) == u'\n'))
            --last;
        return m_out.mid(first, last - first);
    }

private:
    // False for an empty text, which is why the callers test for that separately.
    bool atLineStart() const { return m_out.endsWith(u'\n'); }

    QString m_out;
    bool m_pendingBlank = false;
};

// Expects the name in lower case, as readTag passes it; the comparison is exact.
bool isBlockElement(const QString& name) {
    static const QStringList kBlocks = {
        QStringLiteral("p"),          QStringLiteral("div"),  QStringLiteral("tr"),
        QStringLiteral("li"),         QStringLiteral("ul"),   QStringLiteral("ol"),
        QStringLiteral("table"),      QStringLiteral("h1"),   QStringLiteral("h2"),
        QStringLiteral("h3"),         QStringLiteral("h4"),   QStringLiteral("h5"),
        QStringLiteral("h6"),         QStringLiteral("hr"),   QStringLiteral("pre"),
        QStringLiteral("blockquote"), QStringLiteral("dl"),   QStringLiteral("dt"),
        QStringLiteral("dd"),         QStringLiteral("title")};
    return kBlocks.contains(name);
}

bool isCellElement(const QString& name) {
    return name == u"td" || name == u"th";
}

// A character reference in the numeric form, for code points 1 to 10FFFF;
// the C1 range stands for windows-1252, as browsers read it.
char32_t numericCharacter(char32_t code) {
    if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0xFFFD;
    // For example, "&#146;" is 92 in hexadecimal and gives the right single quotation mark,
    // U+2019.
    if (code >= 0x80 && code <= 0x9F)
        return Cp1252::toUnicode(static_cast<uchar>(code)).unicode();
    return code;
}

// Every branch of run moves m_pos forward, which is what ends the loop. The reader holds a
// reference to the text, so the string must outlive it.
class HtmlReader {
public:
    explicit HtmlReader(const QString& html) : m_html(html) {}

    QString run() {
        while (m_pos < m_html.size()) {
            const QChar c = m_html.at(m_pos);
            if (c == u'<')
                readMarkup();
            else if (c == u'&')
                readReference();
            else if (isHtmlSpace(c))
                ++m_pos, m_sink.blank();
            else
                ++m_pos, m_sink.character(c);
        }
        return m_sink.finish();
    }

private:
    // Gives a null QChar past the end, so the callers can look ahead without testing the length
    // first.
    QChar at(qsizetype pos) const { return pos < m_html.size() ? m_html.at(pos) : QChar(); }

    // Moves past the first occurrence of what from "from" on, or to the end.
    void skipPast(QStringView what, qsizetype from) {
        // Without an end mark the rest of the text counts as part of the markup and is dropped.
        const qsizetype found = m_html.indexOf(what, from, Qt::CaseInsensitive);
        m_pos = found < 0 ? m_html.size() : found + what.size();
    }

    void readMarkup() {
        const QChar next = at(m_pos + 1);
        // Comments must be tested before other "<!" markup, which ends at the first ">": in "<!--
        // a > b -->" that would let " b -->" through as text.
        if (QStringView(m_html).mid(m_pos).startsWith(u"<!--")) {
            skipPast(u"-->", m_pos + 4);
        } else if (next == u'!' || next == u'?') {
            skipPast(u">", m_pos + 2);
        } else if (isAsciiLetter(next) || (next == u'/' && isAsciiLetter(at(m_pos + 2)))) {
            readTag();
        } else {
            // Steps over the "<" alone, so what follows is read as ordinary text: "3 < 4" comes
            // out unchanged.
            ++m_pos;
            m_sink.character(u'<');
        }
    }

    // The tag's end: the next ">" outside quoted attribute values.
    qsizetype tagEnd(qsizetype from) const {
        qsizetype pos = from;
        while (pos < m_html.size()) {
            const QChar c = m_html.at(pos);
            if (c == u'>')
                return pos;
            if (c == u'"' || c == u'\'') {
                // A ">" between quotes does not end the tag: in <a title="x>y"> the last character
                // does. A quote that is not closed extends the tag to the end of the text.
                const qsizetype close = m_html.indexOf(c, pos + 1);
                if (close < 0)
                    return m_html.size();
                pos = close;
            }
            ++pos;
        }
        return m_html.size();
    }

    void readTag() {
        const bool closing = at(m_pos + 1) == u'/';
        qsizetype nameEnd = m_pos + (closing ? 2 : 1);
        while (nameEnd < m_html.size() && isAsciiAlnum(m_html.at(nameEnd)))
            ++nameEnd;
        const qsizetype nameStart = m_pos + (closing ? 2 : 1);
        const QString name = m_html.mid(nameStart, nameEnd - nameStart).toLower();
        // For a tag without an end this is one past the size; the loop in run and the search in
        // skipRawText both cope with that.
        m_pos = tagEnd(nameEnd) + 1;

        // The closing flag is not looked at for "br", blocks and cells, so their end tags act like
        // their start tags. Script and style need it: skipRawText stops at the end tag, which is
        // then read here and must not start another skip.
        if (name == u"br")
            m_sink.lineBreak();
        else if (isBlockElement(name))
            m_sink.blockEdge();
        else if (isCellElement(name))
            m_sink.blank();
        else if (!closing && (name == u"script" || name == u"style"))
            skipRawText(name);
    }

    // Script and style content shows nothing; reading goes on at its end tag.
    void skipRawText(const QString& name) {
        const qsizetype end =
            m_html.indexOf(QStringLiteral("</") + name, m_pos, Qt::CaseInsensitive);
        m_pos = end < 0 ? m_html.size() : end;
    }

    void readReference() {
        const qsizetype start = m_pos + 1;
        if (at(start) == u'#')
            readNumericReference(start + 1);
        else
            readNamedReference(start);
    }

    void readNumericReference(qsizetype from) {
        const bool hex = at(from) == u'x' || at(from) == u'X';
        qsizetype pos = hex ? from + 1 : from;
        const qsizetype digitsStart = pos;
        char32_t code = 0;
        bool tooLong = false;
        // Digits past the limit are consumed but not added, so they do not show up as text after
        // the replacement character. Within the limit, "&#x41;" gives 4 * 16 + 1 = 65, the letter
        // A.
        while (pos < m_html.size()) {
            const int digit = digitValue(m_html.at(pos), hex);
            if (digit < 0)
                break;
            if (pos - digitsStart >= kMostDigits)
                tooLong = true;
            else
                code = code * (hex ? 16 : 10) + static_cast<char32_t>(digit);
            ++pos;
        }
        // m_pos still stands at the "&" here, so "&#;" is written out as it is, character by
        // character.
        if (pos == digitsStart) {
            literalAmpersand();
            return;
        }
        // The semicolon is optional after a number, but readNamedReference insists on it.
        if (at(pos) == u';')
            ++pos;
        m_pos = pos;
        m_sink.codePoint(tooLong ? char32_t(0xFFFD) : numericCharacter(code));
    }

    static int digitValue(QChar c, bool hex) {
        const char16_t u = c.unicode();
        if (u >= u'0' && u <= u'9')
            return u - u'0';
        if (hex && u >= u'a' && u <= u'f')
            return u - u'a' + 10;
        if (hex && u >= u'A' && u <= u'F')
            return u - u'A' + 10;
        return -1;
    }

    void readNamedReference(qsizetype from) {
        qsizetype pos = from;
        // Takes up to one character more than the longest name, so an overlong word fails to match
        // instead of being cut to a known name.
        while (pos < m_html.size() && pos - from <= kLongestName && isAsciiAlnum(m_html.at(pos)))
            ++pos;
        const QChar character = namedCharacter(QStringView(m_html).mid(from, pos - from));
        if (character.isNull() || at(pos) != u';') {
            literalAmpersand();
            return;
        }
        m_pos = pos + 1;
        m_sink.character(character);
    }

    // Expects m_pos at the "&" and passes over nothing else; the rest of the failed reference is
    // then read as text.
    void literalAmpersand() {
        ++m_pos;
        m_sink.character(u'&');
    }

    const QString& m_html;
    qsizetype m_pos = 0;
    PlainTextSink m_sink;
};

} // namespace

// The reader lives within this one expression, while html is certain to exist.
QString HtmlToText(const QString& html) {
    return HtmlReader(html).run();
}
