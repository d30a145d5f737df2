/*
 * Converts between RTF and plain text: ToPlainText lets Read push characters and breaks into a
 * sink that collects a string, and FromPlainText cuts the text at its line breaks and hands each
 * line to a Writer.
 */
#include "platform/richtext/RtfCodec.h"

#include "platform/richtext/RtfReader.h"
#include "platform/richtext/RtfWriter.h"

namespace {

const QLatin1String DocumentStart("{\\rtf");
const QLatin1String CrLf("\r\n");

// The text alone, each break as CR LF.
class PlainTextSink : public Rtf::TextSink {
public:
    explicit PlainTextSink(qsizetype expected) { m_out.reserve(expected); }

    void Character(QChar ch, const Rtf::CharFormat&) override { m_out += ch; }
    void LineBreak(const Rtf::CharFormat&) override { m_out += CrLf; }
    void ParagraphBreak() override { m_out += CrLf; }

    QString Take() { return std::move(m_out); }

private:
    QString m_out;
};

} // namespace

namespace Rtf {

bool IsDocument(QStringView text) {
    return text.startsWith(DocumentStart);
}

QString ToPlainText(QStringView rtf) {
    PlainTextSink sink(rtf.size() / 2);
    Read(rtf, sink);
    return sink.Take();
}

QString FromPlainText(QStringView text) {
    Writer writer(20);
    qsizetype lineStart = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text[i];
        if (ch != u'\r' && ch != u'\n')
            continue;
        writer.Text(text.sliced(lineStart, i - lineStart));
        writer.Paragraph();
        if (ch == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        lineStart = i + 1;
    }
    // The text after the last break gets a mark of its own, since the reader drops the final one:
    // "a\nb" writes two marks and reads back with one CR LF.
    writer.Text(text.sliced(lineStart));
    writer.Paragraph();
    return writer.Document();
}

} // namespace Rtf
