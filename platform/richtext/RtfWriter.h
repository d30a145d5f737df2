#pragma once

#include "platform/richtext/RtfCharFormat.h"

#include <QString>
#include <QStringView>

#include <optional>
#include <vector>

namespace Rtf {

// Writes a rich-text document piece by piece: text in a character format,
// line breaks, paragraph alignment and paragraph marks. Text in the default
// format stands in the document's body, other text in a group of its own
// that sets its format; the fonts and colours used make the font and colour
// tables (font 0 is the default font). Braces and backslashes are
// escaped, tabs written as "\tab", other characters outside printable ASCII as "\'hh" when
// windows-1252 holds them, else as "\uN" with "?" as the fallback.
class Writer {
public:
    // bodyHalfPoints: the font size the body sets for text in the default
    // format; 0 sets none, so that such text is read back in the default
    // size. defaultFont: font 0, the face of text in no font of its own.
    explicit Writer(int bodyHalfPoints = 0,
                    const QString& defaultFont = QStringLiteral("Sans Serif"))
        : m_bodyHalfPoints(bodyHalfPoints), m_defaultFont(defaultFont) {}

    void Text(QStringView text, const CharFormat& format = CharFormat());
    // A line break within the paragraph.
    void LineBreak(const CharFormat& format = CharFormat());
    // Sets the alignment of the paragraph being written, before its text;
    // later paragraphs keep it until it is set again.
    void Align(Alignment alignment);
    // Ends the paragraph; every paragraph, the last one too, ends with one.
    void Paragraph();
    // The whole document.
    QString Document();

private:
    // Opens or closes a group as the format asks.
    void Use(const CharFormat& given);
    void Enter(const CharFormat& format);
    void Leave();
    int ColourIndex(quint32 colour);
    int FontIndex(const QString& font);

    int m_bodyHalfPoints;
    QString m_defaultFont;
    QString m_body;
    std::optional<CharFormat> m_group; // the format of the group now open
    std::vector<quint32> m_colours;    // the colour table, from index 1
    std::vector<QString> m_fonts;      // the font table, from index 1
    Alignment m_alignment = Alignment::Left;
};

} // namespace Rtf
