#pragma once

#include "platform/richtext/RtfCharFormat.h"

#include <QChar>
#include <QStringView>

// The reader of rich-text (RTF) documents that both the plain-text and the
// formatted forms are made from, so that they hold the same text.
//
// Groups, control words and formatting are interpreted as far as they
// produce characters, character formatting and paragraph alignment; style
// and other tables, document information and every "\*" destination are
// skipped, the font table is read for "\f" and "\deff", the colour table
// for "\cf". Paragraph marks ("\par", "\sect") and line
// breaks ("\line", "\row", "\page") are passed on as breaks; the paragraph
// mark that closes the document is the document's end and is not passed on.
// Bytes written as "\'hh" are windows-1252. Text that is not well formed
// gives whatever could be read from it.
namespace Rtf {

// Takes what the reader finds, in document order.
class TextSink {
public:
    virtual ~TextSink() = default;
    virtual void Character(QChar ch, const CharFormat& format) = 0;
    virtual void LineBreak(const CharFormat& format) = 0;
    virtual void ParagraphBreak() = 0;
    // The alignment of the paragraph being read, given before its break and,
    // for the last paragraph, at the document's end.
    virtual void ParagraphAlignment(Alignment alignment) { Q_UNUSED(alignment); }
};

void Read(QStringView rtf, TextSink& sink);

} // namespace Rtf
