#pragma once

#include <QString>
#include <QtGlobal>

// Each output kind shows its own subset of the status codes, each word in the
// kind's own colour. The columns: the skeleton output, serial and DAB outputs
// share one; file, web, HTTP and encoder outputs have their own.
enum class StatusColumn { Standard, File, Web, HTTP, Encoder };

// The word for `status` in the kind's column, "Unknown" for a code the kind
// does not show; `statusColor` receives the word's colour (StatusColor*
// values of OutputTypes.h).
QString OutputStatusWord(StatusColumn column, qint32 status, qint32& statusColor);
