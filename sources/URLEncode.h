#pragma once

#include <QString>

// Percent-encoding for a URL query: ASCII letters and digits stay, a space
// becomes "+" with formEncoding (else stays a space), every other character
// becomes "%" and the two upper-case hex digits of its windows-1252 byte. A
// character that windows-1252 cannot hold is encoded as "?" (%3F).
QString URLEncode(const QString& text, bool formEncoding);
