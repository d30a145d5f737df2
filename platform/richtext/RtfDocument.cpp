/*
 * Fills a QTextDocument from RTF and writes one back as RTF. On the way in, Read drives
 * DocumentSink, which gathers characters of equal format into a run and inserts it through a
 * cursor when the format changes or a paragraph ends. On the way out, FromDocument walks the
 * blocks and their fragments and hands text, line breaks and alignments to a Writer. Two pairs of
 * helpers map formats and alignments between the two models. The sink needs a last Flush after
 * Read, or the text still gathered would be lost.
 */
#include "platform/richtext/RtfDocument.h"

#include "platform/richtext/RtfReader.h"
#include "platform/richtext/RtfWriter.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QStringList>
#include <QTextBlock>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

namespace {

// Sets only the properties that differ from the defaults, so that anything unset falls back to the
// document's own font, size and colour.
QTextCharFormat textFormatOf(const Rtf::CharFormat& format) {
    QTextCharFormat text;
    if (!format.Font.isEmpty())
        text.setFontFamilies(QStringList{format.Font});
    if (format.Bold)
        text.setFontWeight(QFont::Bold);
    if (format.Italic)
        text.setFontItalic(true);
    if (format.Underline)
        text.setFontUnderline(true);
    if (format.HalfPoints > 0)
        text.setFontPointSize(format.HalfPoints / 2.0);
    if (format.Colour)
        text.setForeground(QColor(QRgb(0xFF000000 | *format.Colour)));
    return text;
}

Rtf::CharFormat charFormatOf(const QTextCharFormat& text) {
    Rtf::CharFormat format;
    if (text.hasProperty(QTextFormat::FontFamilies)) {
        const QStringList families = text.fontFamilies().toStringList();
        if (!families.isEmpty())
            format.Font = families.first();
    }
    format.Bold = text.fontWeight() >= QFont::DemiBold;
    format.Italic = text.fontItalic();
    format.Underline = text.fontUnderline();
    // Qt sizes are in points, so 10.5 points become 21 half-points; a positive size never rounds
    // down to 0, which would mean the default size.
    if (text.hasProperty(QTextFormat::FontPointSize) && text.fontPointSize() > 0)
        format.HalfPoints = qBound(1, qRound(text.fontPointSize() * 2), Rtf::MaxHalfPoints);
    if (text.hasProperty(QTextFormat::ForegroundBrush) && text.foreground().style() != Qt::NoBrush)
        format.Colour = text.foreground().color().rgb() & 0xFFFFFF;
    return format;
}

Qt::Alignment qtAlignmentOf(Rtf::Alignment alignment) {
    switch (alignment) {
    case Rtf::Alignment::Centre:
        return Qt::AlignHCenter;
    case Rtf::Alignment::Right:
        return Qt::AlignRight;
    case Rtf::Alignment::Justify:
        return Qt::AlignJustify;
    case Rtf::Alignment::Left:
        break;
    }
    return Qt::AlignLeft;
}

Rtf::Alignment alignmentOf(const QTextBlockFormat& block) {
    const Qt::Alignment horizontal = block.alignment() & Qt::AlignHorizontal_Mask;
    if (horizontal & Qt::AlignHCenter)
        return Rtf::Alignment::Centre;
    if (horizontal & Qt::AlignRight)
        return Rtf::Alignment::Right;
    if (horizontal & Qt::AlignJustify)
        return Rtf::Alignment::Justify;
    return Rtf::Alignment::Left;
}

// Fills a document through a cursor, one run of equally formatted text at a
// time.
class DocumentSink : public Rtf::TextSink {
public:
    explicit DocumentSink(QTextDocument& document) : m_cursor(&document) {}

    void Character(QChar ch, const Rtf::CharFormat& format) override {
        // CR LF written as characters is one break, as in plain text, also
        // when the two are formatted apart.
        const bool pairEnd = ch == u'\n' && m_afterCr;
        m_afterCr = ch == u'\r';
        if (pairEnd)
            return;
        // The gathered run must go out under its old format before m_format is replaced.
        if (format != m_format)
            Flush();
        m_format = format;
        m_run += ch;
    }
    void LineBreak(const Rtf::CharFormat& format) override {
        Character(QChar::LineSeparator, format);
    }
    void ParagraphBreak() override {
        m_afterCr = false;
        Flush();
        // Empty formats are passed because insertBlock without them would carry over the alignment
        // of the paragraph before.
        m_cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
    }
    void ParagraphAlignment(Rtf::Alignment alignment) override {
        // Blocks made here start out left aligned, so there is nothing to merge. The reader calls
        // this before the ParagraphBreak that leaves the block.
        if (alignment == Rtf::Alignment::Left)
            return;
        QTextBlockFormat block;
        block.setAlignment(qtAlignmentOf(alignment));
        m_cursor.mergeBlockFormat(block);
    }

    void Flush() {
        if (m_run.isEmpty())
            return;
        m_cursor.insertText(m_run, textFormatOf(m_format));
        m_run.clear();
    }

private:
    QTextCursor m_cursor;
    QString m_run;
    Rtf::CharFormat m_format;
    bool m_afterCr = false;
};

// Document text that is no character: the marks of frames (tables).
bool isFrameMark(QChar ch) {
    return ch == QChar(0xFDD0) || ch == QChar(0xFDD1);
}

void writeFragment(Rtf::Writer& writer, const QString& text, const Rtf::CharFormat& format) {
    qsizetype start = 0;
    // The loop runs one past the end so that the tail is written too: "ab", a line separator and
    // "c" give Text("ab"), LineBreak, Text("c"). Frame marks end a piece but write nothing
    // themselves.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != QChar::LineSeparator && !isFrameMark(text[i]))
            continue;
        writer.Text(QStringView(text).sliced(start, i - start), format);
        if (i < text.size() && text[i] == QChar::LineSeparator)
            writer.LineBreak(format);
        start = i + 1;
    }
}

} // namespace

namespace Rtf {

void ToDocument(QStringView rtf, QTextDocument& document) {
    const bool undo = document.isUndoRedoEnabled();
    // With undo off the fill records no steps; the modified flag is cleared last because the
    // inserts set it.
    document.setUndoRedoEnabled(false);
    document.clear();
    DocumentSink sink(document);
    Read(rtf, sink);
    sink.Flush();
    document.setUndoRedoEnabled(undo);
    document.setModified(false);
}

QString FromDocument(const QTextDocument& document) {
    // The face of the first text is the document's default font.
    QString defaultFont = QStringLiteral("Sans Serif");
    // Only the first block that has a fragment is consulted; if its first fragment names no face,
    // the fallback above stays.
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (block.begin().atEnd())
            continue;
        const QString face = charFormatOf(block.begin().fragment().charFormat()).Font;
        if (!face.isEmpty())
            defaultFont = face;
        break;
    }
    Writer writer(0, defaultFont);
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        writer.Align(alignmentOf(block.blockFormat()));
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            if (!fragment.isValid() || format.objectType() != QTextFormat::NoObject)
                continue;
            writeFragment(writer, fragment.text(), charFormatOf(format));
        }
        // The last block needs its mark too: the reader takes the final mark as the end of the
        // document, not as a break.
        writer.Paragraph();
    }
    return writer.Document();
}

} // namespace Rtf
