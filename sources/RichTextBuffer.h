#pragma once

#include "core/RichTextBox.h"
#include "platform/richtext/TextBuffer.h"

// The rich-text box that service windows lend: to the item parsers as their
// notes converter, and to the file and web outputs as their page buffer,
// which reach the page operations (find, selection, save) through Buffer().
class RichTextBuffer : public RichTextBox {
    Q_OBJECT
public:
    using RichTextBox::RichTextBox;

    QString Text() const override { return m_buffer.Text(); }
    void SetText(const QString& text) override { m_buffer.SetText(text); }
    QString TextRTF() const override { return m_buffer.TextRTF(); }
    void SetTextRTF(const QString& rtf) override { m_buffer.SetTextRTF(rtf); }
    bool LoadFile(const QString& path, int kind) override { return m_buffer.LoadFile(path, kind); }

    TextBuffer& Buffer() { return m_buffer; }
    const TextBuffer& Buffer() const { return m_buffer; }

private:
    TextBuffer m_buffer;
};
