#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// Lines of the DAB text protocol: UTF-8 text ended by LF, a command word and
// fields separated by single blanks. Fields are escaped so that no line
// break or other control character travels raw:
//   \\ backslash   \n LF   \r CR   \t TAB   \s blank   \xHH other controls
// Every field but the last also has its blanks escaped (\s); the last field
// runs to the end of the line and keeps its blanks.
namespace DabLineCodec {

QString escape(const QString& text, bool escapeBlanks = false);
// Nothing when the text holds an unknown or cut-off escape or a raw control
// character.
std::optional<QString> unescape(QStringView text);

// The bytes of one line, LF included.
QByteArray encodeLine(const QString& command, const QStringList& fields = {});

// The text of one received line (its LF and one CR before it already gone);
// nothing when the bytes are not valid UTF-8.
std::optional<QString> decodeLine(const QByteArray& line);
// The command word: everything before the first blank.
QString commandOf(const QString& line);
// The `count` fields after the command, unescaped; nothing when there are
// fewer, when `count` is 0 and the line has more than the command, or when a
// field does not unescape.
std::optional<QStringList> fieldsOf(const QString& line, int count);

} // namespace DabLineCodec
