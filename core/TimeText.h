#pragma once

#include <QString>

// Time texts. A format code's units digit picks the layout:
//   0 mm:ss.hh   1 hh:mm:ss.hh   2 hh:mm:ss   3 mm:ss   4 hh:mm   5-9 as 3 (written) / 0 (read)
// Its tens digit picks the rounding of layouts 2 to 9 when writing:
//   0 nearest whole second (halves to even), 2 up to the next whole second, others none.
// Codes below 100 write two-digit fields with leading zeros; 100 and above
// write blanks for leading zeros; 200 and above also leave out an all-blank
// hours or seconds field together with its colon. Time texts are locale-free.

// Reads a time text with fields at the fixed positions 1, 4, 7 and 10; the
// result is in seconds. Unknown (or negative) layouts give 0.
float ParseTimeText(const QString& text, int formatCode);

// Writes seconds since midnight as a time text. A value below 0, above
// 86400 or not a number gives "--" in every field.
QString FormatTimeText(double seconds, int formatCode);
