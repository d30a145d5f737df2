#include "platform/richtext/TextBuffer.h"

#include "platform/Cp1252.h"
#include "platform/RegularFile.h"
#include "platform/richtext/RtfCodec.h"

#include <QSaveFile>

void TextBuffer::ReplaceContent(const QString& text) {
    m_text = text;
    m_rtf.reset();
    m_selStart = 0;
    m_selLength = 0;
}

void TextBuffer::SetText(const QString& text) {
    ReplaceContent(text);
}

QString TextBuffer::TextRTF() const {
    return m_rtf ? *m_rtf : Rtf::FromPlainText(m_text);
}

void TextBuffer::SetTextRTF(const QString& rtf) {
    if (!Rtf::IsDocument(rtf)) {
        ReplaceContent(rtf);
        return;
    }
    ReplaceContent(Rtf::ToPlainText(rtf));
    m_rtf = rtf;
}

bool TextBuffer::LoadFile(const QString& path, int kind) {
    if (kind != RichTextFile && kind != PlainTextFile)
        return false;
    QByteArray bytes;
    if (ReadRegularFile(path, MaxFileBytes, bytes) != RegularFileRead::Read)
        return false;
    const QString content = Cp1252::decode(bytes);
    if (kind == PlainTextFile) {
        ReplaceContent(content);
        return true;
    }
    if (!Rtf::IsDocument(content))
        return false;
    SetTextRTF(content);
    return true;
}

bool TextBuffer::SaveFile(const QString& path, int kind) const {
    if (kind != RichTextFile && kind != PlainTextFile)
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = Cp1252::encode(kind == PlainTextFile ? m_text : TextRTF());
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

qsizetype TextBuffer::Find(QStringView what, qsizetype start, qsizetype end,
                           Qt::CaseSensitivity cs) const {
    const qsizetype length = m_text.size();
    if (end < 0 || end > length)
        end = length;
    if (what.isEmpty() || start < 0 || start >= end)
        return -1;
    const qsizetype found = QStringView(m_text).first(end).indexOf(what, start, cs);
    return found;
}

void TextBuffer::SetSelStart(qsizetype start) {
    m_selStart = qBound<qsizetype>(0, start, m_text.size());
    m_selLength = 0;
}

void TextBuffer::SetSelLength(qsizetype length) {
    m_selLength = qBound<qsizetype>(0, length, m_text.size() - m_selStart);
}

void TextBuffer::SetSelText(const QString& text) {
    m_text.replace(m_selStart, m_selLength, text);
    m_rtf.reset();
    m_selStart += text.size();
    m_selLength = 0;
}
