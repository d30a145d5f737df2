#pragma once

#include <QString>
#include <QStringList>

// The texts the server answers queries with. Every line begins with "-", so
// that clients skip them; each line is followed by the terminator.
namespace steerlink {

QString buildHelpText(const QString& terminator);

// No controller when controllerAddress is empty.
QString buildStatusText(const QString& controllerAddress, const QString& controllerName,
                        const QString& terminator);

// The reply lines to "LIST" with its upper-cased, trimmed argument; each is
// sent as a line of its own.
QStringList buildListReply(const QString& argument);

} // namespace steerlink
