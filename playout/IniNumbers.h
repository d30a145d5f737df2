#pragma once

#include <QString>
#include <QtGlobal>

class IniFile;

// Numbers of the playout system's INI files, read the way its profile
// functions read them (the value's leading decimal number; a missing key or
// a value without one gives the default). A number that does not fit the
// setting's width gives the default too, with a line in the program log.
qint16 ReadIniInteger(const IniFile& ini, const QString& section, const QString& key,
                      qint16 defaultValue);
qint32 ReadIniLong(const IniFile& ini, const QString& section, const QString& key,
                   qint32 defaultValue);
