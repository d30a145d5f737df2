#pragma once

#include <QString>

// The plain text an HTML fragment shows: tags and comments removed, script
// and style content dropped, character references (named, decimal and
// hexadecimal) decoded, runs of white space shown as one blank. A line-break
// tag gives CR LF, and so does the edge of a block (paragraph, division,
// table row, list item, heading); the text carries no blanks or line breaks
// at its ends. Text that is not well formed never fails: a "<" that opens no
// tag and an "&" that starts no known reference stay as they are.
QString HtmlToText(const QString& html);
