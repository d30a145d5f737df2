/*
 * Parses RTF in one pass and reports its characters, breaks and paragraph alignments to a
 * TextSink. Run splits the input into braces, controls and plain characters; ReadControl and
 * ReadControlWord decode a control, ApplyWord acts on a word, and characters go through Emit to
 * the font table, the colour table or the sink. Formatting sits in a State saved at an opening
 * brace and restored at the closing one. Paragraph marks are held back until more text follows, so
 * that the last one can be dropped.
 */
#include "platform/richtext/RtfReader.h"

#include "platform/Cp1252.h"
#include "platform/HexDigit.h"

#include <QHash>
#include <QStringList>

#include <algorithm>
#include <vector>

namespace {

// Destinations whose content is not part of the document's text.
bool isSkippedDestination(QStringView word) {
    // A skipped group is still parsed for braces and controls, so nesting stays right; only its
    // text is dropped. ApplyWord catches fonttbl and colortbl before it asks here, since their
    // contents are collected.
    static const QStringList words = {
        QStringLiteral("fonttbl"),    QStringLiteral("colortbl"),
        QStringLiteral("stylesheet"), QStringLiteral("info"),
        QStringLiteral("pict"),       QStringLiteral("object"),
        QStringLiteral("header"),     QStringLiteral("headerl"),
        QStringLiteral("headerr"),    QStringLiteral("headerf"),
        QStringLiteral("footer"),     QStringLiteral("footerl"),
        QStringLiteral("footerr"),    QStringLiteral("footerf"),
        QStringLiteral("footnote"),   QStringLiteral("annotation"),
        QStringLiteral("fldinst"),    QStringLiteral("themedata"),
        QStringLiteral("listtable"),  QStringLiteral("listoverridetable"),
        QStringLiteral("rsidtbl"),    QStringLiteral("generator"),
        QStringLiteral("xmlnstbl"),   QStringLiteral("filetbl"),
        QStringLiteral("revtbl"),     QStringLiteral("latentstyles"),
        QStringLiteral("datastore"),  QStringLiteral("colorschememapping"),
        QStringLiteral("pgdsctbl"),   QStringLiteral("nonshppict"),
        QStringLiteral("private"),    QStringLiteral("atnid"),
        QStringLiteral("atnauthor"),
    };
    for (const QString& skipped : words) {
        if (word == skipped)
            return true;
    }
    return false;
}

// Control words that stand for one character.
QChar symbolOfWord(QStringView word) {
    static const QHash<QString, QChar> symbols = {
        {QStringLiteral("tab"), QChar(u'\t')},        {QStringLiteral("cell"), QChar(u'\t')},
        {QStringLiteral("emdash"), QChar(0x2014)},    {QStringLiteral("endash"), QChar(0x2013)},
        {QStringLiteral("bullet"), QChar(0x2022)},    {QStringLiteral("lquote"), QChar(0x2018)},
        {QStringLiteral("rquote"), QChar(0x2019)},    {QStringLiteral("ldblquote"), QChar(0x201C)},
        {QStringLiteral("rdblquote"), QChar(0x201D)}, {QStringLiteral("emspace"), QChar(u' ')},
        {QStringLiteral("enspace"), QChar(u' ')},     {QStringLiteral("qmspace"), QChar(u' ')},
    };
    // A null QChar means the word is no symbol, so no entry may map to U+0000.
    return symbols.value(word.toString(), QChar());
}

// The kinds of underline, all shown as one.
bool isUnderlineWord(QStringView word) {
    return word == u"ul" || word == u"uld" || word == u"uldb" || word == u"ulw";
}

// QChar::isLetter would also accept letters such as é, which would then be taken into the control
// word instead of ending it.
bool isAsciiLetter(QChar ch) {
    const char16_t c = ch.unicode();
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool isAsciiDigit(QChar ch) {
    return ch.unicode() >= u'0' && ch.unicode() <= u'9';
}

// Reads a document left to right. Each group inherits its parent's state;
// a closing brace restores the parent's.
class Reader {
public:
    Reader(QStringView rtf, Rtf::TextSink& sink) : m_in(rtf), m_sink(sink) {}

    void Run() {
        while (m_pos < m_in.size()) {
            const QChar ch = m_in[m_pos++];
            if (ch == u'{') {
                OpenGroup();
            } else if (ch == u'}') {
                // Read before CloseGroup, which replaces m_state with the parent's.
                const Rtf::Alignment inside = m_state.alignment;
                if (!CloseGroup()) {
                    // The document's outer group has ended; its last
                    // paragraph keeps the alignment it had inside.
                    m_state.alignment = inside;
                    break;
                }
            } else if (ch == u'\\') {
                ReadControl();
            } else if (ch != u'\r' && ch != u'\n' && ch != QChar(0)) {
                Emit(ch);
            }
        }
        // The last paragraph mark is the document's end, not a line break.
        const Rtf::Alignment last =
            m_pendingParagraphs.empty() ? m_state.alignment : m_pendingParagraphs.back();
        // In "{\rtf1 a\par b\par}" the first mark was passed on when b arrived and the second is
        // removed here, so one break results; the alignment of the second still goes out for b.
        if (!m_pendingParagraphs.empty())
            m_pendingParagraphs.pop_back();
        FlushParagraphs();
        m_sink.ParagraphAlignment(last);
    }

private:
    struct State {
        bool skip = false;
        bool colourTable = false; // inside the colour table (skipped too)
        bool fontTable = false;   // inside the font table (skipped too)
        int unicodeSkip = 1;      // characters of fallback after each \uN
        Rtf::CharFormat format;   // its Font is set from `font` when used
        qint64 font = -1;         // the font's number; -1: the document's default
        Rtf::Alignment alignment = Rtf::Alignment::Left;
    };

    // One entry of the colour table as it is read.
    struct ColourParts {
        int red = 0;
        int green = 0;
        int blue = 0;
        bool given = false; // an entry without parts is the default colour
    };

    void OpenGroup() {
        m_fallbackLeft = 0;
        m_stack.push_back(m_state);
    }

    // False when the group closed was the outermost one.
    bool CloseGroup() {
        m_fallbackLeft = 0;
        if (m_stack.empty())
            return false;
        m_state = m_stack.back();
        m_stack.pop_back();
        return !m_stack.empty();
    }

    // Text of the document, unless it is skipped or a \uN fallback.
    void Emit(QChar ch) {
        // Fallback comes first so that it is dropped from table text too. The tables are tested
        // before skip because they set skip as well.
        if (ConsumeFallback())
            return;
        if (m_state.colourTable) {
            if (ch == u';')
                EndColour();
            return;
        }
        if (m_state.fontTable) {
            if (ch == u';')
                EndFont();
            else
                m_fontName += ch;
            return;
        }
        if (m_state.skip)
            return;
        FlushParagraphs();
        m_sink.Character(ch, Format());
    }

    void EmitBreak() {
        if (ConsumeFallback() || m_state.skip)
            return;
        FlushParagraphs();
        m_sink.LineBreak(Format());
    }

    void EmitParagraph() {
        if (ConsumeFallback() || m_state.skip)
            return;
        // The alignment is stored with the mark because it may change before the mark is passed
        // on: in "\qc Title\par\pard Body" the reset to left comes before the B that flushes the
        // centred mark.
        m_pendingParagraphs.push_back(m_state.alignment);
    }

    // The character format with its font's face.
    Rtf::CharFormat Format() const {
        Rtf::CharFormat format = m_state.format;
        // The face is looked up at each use, as \deff may come before the font table is read; an
        // unknown number gives an empty face, the default font.
        format.Font = m_fonts.value(m_state.font < 0 ? m_defaultFont : m_state.font);
        return format;
    }

    void EndFont() {
        // An entry that gave no number is discarded. Resetting the number afterwards keeps a stray
        // ";" from overwriting the last face.
        if (m_fontNumber >= 0)
            m_fonts.insert(m_fontNumber, m_fontName.trimmed());
        m_fontNumber = -1;
        m_fontName.clear();
    }

    bool ConsumeFallback() {
        if (m_fallbackLeft <= 0)
            return false;
        --m_fallbackLeft;
        return true;
    }

    void FlushParagraphs() {
        for (const Rtf::Alignment alignment : m_pendingParagraphs) {
            m_sink.ParagraphAlignment(alignment);
            m_sink.ParagraphBreak();
        }
        m_pendingParagraphs.clear();
    }

    void EndColour() {
        // Each ";" adds an entry, even an empty one, as \cf counts them from 0:
        // "{\colortbl;\red255\green0\blue0;}" gives no colour at 0 and 0xFF0000 at 1.
        m_colours.push_back(m_colour.given ? std::optional<quint32>(quint32(m_colour.red) << 16 |
                                                                    quint32(m_colour.green) << 8 |
                                                                    quint32(m_colour.blue))
                                           : std::nullopt);
        m_colour = ColourParts();
    }

    // The colour is fixed when \cf is read, so the table must come before the text that uses it; a
    // number outside the table gives the default colour.
    std::optional<quint32> ColourAt(qint64 index) const {
        if (index < 0 || index >= qint64(m_colours.size()))
            return std::nullopt;
        return m_colours[size_t(index)];
    }

    void ReadControl() {
        if (m_pos >= m_in.size())
            return;
        const QChar ch = m_in[m_pos];
        if (isAsciiLetter(ch)) {
            ReadControlWord();
            return;
        }
        ++m_pos;
        switch (ch.unicode()) {
        case u'\'':
            ReadHexByte();
            break;
        case u'\\':
        case u'{':
        case u'}':
            Emit(ch);
            break;
        case u'~':
            Emit(QChar(0x00A0));
            break;
        case u'_':
            Emit(QChar(u'-'));
            break;
        case u'*':
            // Skips the rest of the group whatever its name. fontTable is cleared so that a nested
            // "\*" group in a font entry adds nothing to the face name.
            m_state.skip = true;
            m_state.fontTable = false;
            break;
        case u'\r':
        case u'\n':
            // For a backslash before CR LF, the CR makes the paragraph and Run then drops the LF,
            // so only one mark results.
            EmitParagraph();
            break;
        default: // "\-" optional hyphen and unknown symbols: no text
            ConsumeFallback();
            break;
        }
    }

    void ReadHexByte() {
        int value = 0;
        // Takes up to two digits: "\'e9" gives 14 * 16 + 9 = 233, é. The byte goes through Emit,
        // so it counts as one fallback character.
        for (int digits = 0; digits < 2 && m_pos < m_in.size(); ++digits) {
            const int digit = HexDigitValue(m_in[m_pos]);
            if (digit < 0)
                break;
            value = value * 16 + digit;
            ++m_pos;
        }
        Emit(Cp1252::toUnicode(uchar(value)));
    }

    void ReadControlWord() {
        const qsizetype start = m_pos;
        while (m_pos < m_in.size() && isAsciiLetter(m_in[m_pos]) && m_pos - start < 32)
            ++m_pos;
        const QStringView word = m_in.sliced(start, m_pos - start);
        bool hasParameter = false;
        bool negative = false;
        qint64 parameter = 0;
        // A minus sign belongs to the word only when a digit follows; otherwise it stays in the
        // input as text.
        if (m_pos < m_in.size() && m_in[m_pos] == u'-' && m_pos + 1 < m_in.size() &&
            isAsciiDigit(m_in[m_pos + 1])) {
            negative = true;
            ++m_pos;
        }
        for (int digits = 0; m_pos < m_in.size() && isAsciiDigit(m_in[m_pos]); ++digits, ++m_pos) {
            // Ten digits at most keep the value well within qint64; further digits are still
            // consumed so that they do not show up as text.
            if (digits < 10)
                parameter = parameter * 10 + (m_in[m_pos].unicode() - u'0');
            hasParameter = true;
        }
        if (negative)
            parameter = -parameter;
        if (m_pos < m_in.size() && m_in[m_pos] == u' ')
            ++m_pos; // the delimiter belongs to the control word
        ApplyWord(word, hasParameter, parameter);
    }

    void ApplyWord(QStringView word, bool hasParameter, qint64 parameter) {
        if (word == u"par" || word == u"sect") {
            EmitParagraph();
        } else if (word == u"line" || word == u"row" || word == u"page") {
            // Rows end as line breaks and cells as tabs, so a table reads as tab-separated lines.
            EmitBreak();
        } else if (word == u"u" && hasParameter) {
            // N may be written as a signed 16-bit number: -10179 becomes 55357 (0xD83D), one half
            // of a surrogate pair.
            const int unit = int(parameter < 0 ? parameter + 65536 : parameter);
            Emit(QChar(char16_t(unit & 0xFFFF)));
            // Set after Emit, which would otherwise count the character as its own fallback.
            m_fallbackLeft = m_state.unicodeSkip;
        } else if (word == u"uc" && hasParameter) {
            m_state.unicodeSkip = int(std::clamp<qint64>(parameter, 0, 16));
        } else if (word == u"bin" && hasParameter) {
            // Binary data: the given number of characters, all skipped.
            ConsumeFallback();
            // The delimiter space is already consumed, so m_pos is at the first data character.
            // Braces in the data are jumped over unread, and the clamp keeps m_pos inside the
            // input.
            m_pos += std::clamp<qint64>(parameter, 0, m_in.size() - m_pos);
        } else if (word == u"colortbl") {
            m_state.skip = true;
            m_state.colourTable = true;
        } else if (word == u"fonttbl") {
            m_state.skip = true;
            m_state.fontTable = true;
        } else if (isSkippedDestination(word)) {
            m_state.skip = true;
            m_state.fontTable = false;
        } else if (const QChar symbol = symbolOfWord(word); !symbol.isNull()) {
            Emit(symbol);
        } else {
            ConsumeFallback(); // formatting: no text
            ApplyFormatting(word, hasParameter, parameter);
        }
    }

    void ApplyFormatting(QStringView word, bool hasParameter, qint64 parameter) {
        Rtf::CharFormat& format = m_state.format;
        // A switch without a number turns on, as does any number but 0: "\b" and "\b1" set bold,
        // "\b0" clears it.
        const bool on = !hasParameter || parameter != 0;
        if (word == u"plain") {
            format = Rtf::CharFormat();
            m_state.font = -1;
        } else if (word == u"f" && m_state.fontTable) {
            // A font table entry: its number, then its name up to ";".
            m_fontNumber = hasParameter ? parameter : -1;
            m_fontName.clear();
        } else if (word == u"f") {
            m_state.font = hasParameter ? parameter : -1;
        } else if (word == u"deff" && hasParameter) {
            m_defaultFont = parameter;
        } else if (word == u"pard") {
            m_state.alignment = Rtf::Alignment::Left;
        } else if (word == u"ql") {
            m_state.alignment = Rtf::Alignment::Left;
        } else if (word == u"qc") {
            m_state.alignment = Rtf::Alignment::Centre;
        } else if (word == u"qr") {
            m_state.alignment = Rtf::Alignment::Right;
        } else if (word == u"qj") {
            m_state.alignment = Rtf::Alignment::Justify;
        } else if (word == u"b") {
            format.Bold = on;
        } else if (word == u"i") {
            format.Italic = on;
        } else if (isUnderlineWord(word)) {
            format.Underline = on;
        } else if (word == u"ulnone") {
            format.Underline = false;
        } else if (word == u"fs") {
            // Without a number the default of 12 points; a size that cannot
            // be is the default size.
            const qint64 halfPoints = hasParameter ? parameter : 24;
            format.HalfPoints =
                halfPoints > 0 ? int(std::min<qint64>(halfPoints, Rtf::MaxHalfPoints)) : 0;
        } else if (word == u"cf") {
            format.Colour = ColourAt(hasParameter ? parameter : 0);
        } else if (m_state.colourTable) {
            // The clamp keeps a part within its eight bits when EndColour shifts them together.
            ApplyColourPart(word, int(std::clamp<qint64>(parameter, 0, 255)));
        }
    }

    void ApplyColourPart(QStringView word, int value) {
        if (word == u"red")
            m_colour.red = value;
        else if (word == u"green")
            m_colour.green = value;
        else if (word == u"blue")
            m_colour.blue = value;
        else
            return;
        // Other words have returned before this, so that they do not turn an empty entry into
        // black.
        m_colour.given = true;
    }

    // The input is viewed, not copied, and the sink is held by reference; both must outlive the
    // reader, which lives only for the call of Read.
    QStringView m_in;
    Rtf::TextSink& m_sink;
    qsizetype m_pos = 0;
    State m_state;
    std::vector<State> m_stack;
    int m_fallbackLeft = 0;
    // The alignments of the paragraph marks not yet passed on.
    std::vector<Rtf::Alignment> m_pendingParagraphs;
    // The tables and the entry being read stay outside State, or the brace that closes a table's
    // group would throw its contents away.
    std::vector<std::optional<quint32>> m_colours;
    ColourParts m_colour;
    QHash<qint64, QString> m_fonts; // the font table: number to face
    qint64 m_defaultFont = 0;
    qint64 m_fontNumber = -1; // the font table entry being read
    QString m_fontName;
};

} // namespace

namespace Rtf {

void Read(QStringView rtf, TextSink& sink) {
    Reader(rtf, sink).Run();
}

} // namespace Rtf
