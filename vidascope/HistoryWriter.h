#pragma once

#include <QString>

// vidascope's own registry writer: it writes every value it is given, even an
// empty one, creating the key when missing, and never deletes a value in
// place of writing it. True when the value landed.
bool WriteRegistryStringAlways(qint32 root, const QString& key, const QString& valueName,
                               const QString& value);
