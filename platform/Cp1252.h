#pragma once

#include <QByteArray>
#include <QChar>
#include <QString>

// The windows-1252 code page, from our own table. Every text that leaves or
// enters the program as bytes (files, sockets, serial lines, settings) goes
// through it. The five bytes the code page leaves undefined (0x81, 0x8D,
// 0x8F, 0x90, 0x9D) map to the code points of the same number, so that every
// byte survives a round trip.
namespace Cp1252 {

// One byte per character; a character the code page cannot hold becomes '?'
// (one '?' for a character outside the basic plane).
QByteArray encode(const QString& text);
// One character per byte; never fails.
QString decode(const QByteArray& bytes);

// The byte of one character; '?' with *ok false when it has none.
char fromUnicode(QChar ch, bool* ok = nullptr);
// The character of one byte.
QChar toUnicode(uchar byte);

} // namespace Cp1252
