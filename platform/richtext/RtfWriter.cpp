#include "platform/richtext/RtfWriter.h"

#include "platform/Cp1252.h"

namespace {

void appendHexByte(QString& out, uchar byte) {
    static const char digits[] = "0123456789abcdef";
    out += QLatin1String("\\'");
    out += QLatin1Char(digits[byte >> 4]);
    out += QLatin1Char(digits[byte & 0x0F]);
}

void appendCharacter(QString& out, QChar ch) {
    const char16_t c = ch.unicode();
    if (c == u'\\' || c == u'{' || c == u'}') {
        out += QLatin1Char('\\');
        out += ch;
    } else if (c == u'\t') {
        out += QLatin1String("\\tab ");
    } else if (c >= 0x20 && c < 0x7F) {
        out += ch;
    } else {
        bool inCodePage = false;
        const char byte = Cp1252::fromUnicode(ch, &inCodePage);
        if (inCodePage) {
            appendHexByte(out, uchar(byte));
        } else {
            out += QLatin1String("\\u") + QString::number(qint16(c)) + QLatin1Char('?');
        }
    }
}

// One entry of the font table; a name never holds its ";".
void appendFont(QString& out, int index, const QString& name) {
    out += QStringLiteral("{\\f%1\\fswiss\\fcharset0 ").arg(index);
    for (const QChar ch : name) {
        if (ch != u';')
            appendCharacter(out, ch);
    }
    out += QLatin1String(";}");
}

} // namespace

namespace Rtf {

void Writer::Text(QStringView text, const CharFormat& format) {
    if (text.isEmpty())
        return;
    Use(format);
    m_body.reserve(m_body.size() + text.size() + text.size() / 8);
    for (const QChar ch : text)
        appendCharacter(m_body, ch);
}

void Writer::LineBreak(const CharFormat& format) {
    Use(format);
    m_body += QLatin1String("\\line ");
}

void Writer::Align(Alignment alignment) {
    if (alignment == m_alignment)
        return;
    Leave();
    static const char* const words[] = {"\\ql ", "\\qc ", "\\qr ", "\\qj "};
    m_body += QLatin1String(words[int(alignment)]);
    m_alignment = alignment;
}

void Writer::Paragraph() {
    Leave();
    m_body += QLatin1String("\\par\r\n");
}

QString Writer::Document() {
    Leave();
    QString out = QStringLiteral("{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl");
    appendFont(out, 0, m_defaultFont);
    for (size_t i = 0; i < m_fonts.size(); ++i)
        appendFont(out, int(i) + 1, m_fonts[i]);
    out += QLatin1Char('}');
    if (!m_colours.empty()) {
        out += QLatin1String("{\\colortbl;");
        for (const quint32 colour : m_colours)
            out += QStringLiteral("\\red%1\\green%2\\blue%3;")
                       .arg(colour >> 16 & 0xFF)
                       .arg(colour >> 8 & 0xFF)
                       .arg(colour & 0xFF);
        out += QLatin1Char('}');
    }
    out += QLatin1String("\r\n\\uc1\\pard\\f0");
    if (m_bodyHalfPoints > 0)
        out += QStringLiteral("\\fs%1").arg(m_bodyHalfPoints);
    out += QLatin1Char(' ');
    out += m_body;
    out += QLatin1String("}\r\n");
    return out;
}

void Writer::Use(const CharFormat& given) {
    // Text in the default font is written without a font of its own.
    CharFormat format = given;
    if (format.Font == m_defaultFont)
        format.Font.clear();
    if (format == CharFormat())
        Leave();
    else if (m_group != format)
        Enter(format);
}

void Writer::Enter(const CharFormat& format) {
    Leave();
    m_body += QLatin1Char('{');
    if (!format.Font.isEmpty())
        m_body += QStringLiteral("\\f%1").arg(FontIndex(format.Font));
    if (format.Bold)
        m_body += QLatin1String("\\b");
    if (format.Italic)
        m_body += QLatin1String("\\i");
    if (format.Underline)
        m_body += QLatin1String("\\ul");
    if (format.HalfPoints > 0)
        m_body += QStringLiteral("\\fs%1").arg(qMin(format.HalfPoints, MaxHalfPoints));
    if (format.Colour)
        m_body += QStringLiteral("\\cf%1").arg(ColourIndex(*format.Colour & 0xFFFFFF));
    m_body += QLatin1Char(' ');
    m_group = format;
}

void Writer::Leave() {
    if (!m_group)
        return;
    m_body += QLatin1Char('}');
    m_group.reset();
}

int Writer::FontIndex(const QString& font) {
    for (size_t i = 0; i < m_fonts.size(); ++i) {
        if (m_fonts[i] == font)
            return int(i) + 1;
    }
    m_fonts.push_back(font);
    return int(m_fonts.size());
}

int Writer::ColourIndex(quint32 colour) {
    for (size_t i = 0; i < m_colours.size(); ++i) {
        if (m_colours[i] == colour)
            return int(i) + 1;
    }
    m_colours.push_back(colour);
    return int(m_colours.size());
}

} // namespace Rtf
