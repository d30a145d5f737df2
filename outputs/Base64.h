#pragma once

#include <QByteArray>
#include <QString>

#include <array>

// Base64 as MIME bodies use it: the standard alphabet, "=" filling a short
// last group, output lines of at most 76 characters separated by CR LF.
// Text goes to bytes and back through the windows-1252 code page.
class CBase64 {
public:
    CBase64();

    QString EncodeString(const QString& text) const;
    QString EncodeByteArray(const QByteArray& bytes) const;
    QString DecodeToString(const QString& text) const;
    // CR LF pairs and "=" signs are dropped first; any other character
    // outside the alphabet counts as "A" (value 0). A single character left
    // over after the last group of four is ignored.
    QByteArray DecodeToByteArray(const QString& text) const;

    static constexpr int kLineLength = 76;

private:
    std::array<char, 64> m_alphabet{};
    std::array<quint8, 256> m_reverse{};
};
