#pragma once

#include <QString>
#include <QStringView>

#include <cstring>

// Builds a text from many pieces with one allocation in the usual case: the
// expected length is reserved up front and the pieces are copied in place.
class TextBuilder {
public:
    explicit TextBuilder(qsizetype expected) { Reserve(expected < 16 ? 16 : expected); }

    void Append(QStringView piece) {
        if (piece.size() > m_text.size() - m_size)
            Reserve(2 * (m_size + piece.size()));
        if (!piece.isEmpty())
            std::memcpy(m_data + m_size, piece.data(), size_t(piece.size()) * sizeof(char16_t));
        m_size += piece.size();
    }

    QString Take() {
        m_text.truncate(m_size);
        return std::move(m_text);
    }

private:
    void Reserve(qsizetype length) {
        m_text.resize(length); // the characters beyond m_size are never read
        m_data = reinterpret_cast<char16_t*>(m_text.data());
    }

    QString m_text;
    char16_t* m_data = nullptr;
    qsizetype m_size = 0;
};
