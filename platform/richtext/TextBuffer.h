#pragma once

#include <QString>
#include <QStringView>

#include <optional>

// A rich-text box without a window: one text, read and written as plain text
// or as a rich-text document, loaded from and saved to files, with the find
// and selection operations that page processing uses. Positions count from 0.
//
// Rich text set or loaded is kept as given and handed back by TextRTF until
// the text is changed; after a change TextRTF gives a minimal document of the
// plain text.
class TextBuffer {
public:
    // File kinds of LoadFile and SaveFile.
    enum FileKind : int {
        RichTextFile = 0,
        PlainTextFile = 1,
    };

    QString Text() const { return m_text; }
    void SetText(const QString& text);
    QString TextRTF() const;
    // A text that is not a rich-text document is taken as plain text.
    void SetTextRTF(const QString& rtf);

    // The largest file LoadFile takes: far above any notes file or page
    // template.
    static constexpr qint64 MaxFileBytes = 16 * 1024 * 1024;

    // Replaces the content with the file (windows-1252) read as kind. False,
    // with the content unchanged, when the file cannot be read, is no regular
    // file or is larger than MaxFileBytes, when a rich text file is not a
    // rich-text document, or for an unknown kind.
    bool LoadFile(const QString& path, int kind);
    // Writes the content as kind (windows-1252), replacing the file whole.
    bool SaveFile(const QString& path, int kind) const;

    // The position of the first occurrence of what that lies wholly within
    // [start, end) (end -1: the end of the text); -1 when there is none. The
    // selection is left as it is.
    qsizetype Find(QStringView what, qsizetype start = 0, qsizetype end = -1,
                   Qt::CaseSensitivity cs = Qt::CaseInsensitive) const;

    // The selection: setting the start puts the caret there (length 0);
    // both are kept within the text.
    qsizetype SelStart() const { return m_selStart; }
    void SetSelStart(qsizetype start);
    qsizetype SelLength() const { return m_selLength; }
    void SetSelLength(qsizetype length);
    QString SelText() const { return m_text.mid(m_selStart, m_selLength); }
    // Replaces the selection; the caret ends right after the inserted text.
    void SetSelText(const QString& text);

private:
    void ReplaceContent(const QString& text);

    QString m_text;
    std::optional<QString> m_rtf; // the rich text last set, while it matches
    qsizetype m_selStart = 0;
    qsizetype m_selLength = 0;
};
