#pragma once

#include <QString>

// The installation root: TOLVANE_HOME from the environment, else
// $XDG_DATA_HOME/tolvane (~/.local/share/tolvane). Every program keeps its
// settings, logs and private files under it.
namespace TolvaneHome {

QString root();
// The settings database file.
QString settingsPath();
// Program logs; also stands in for the root of drive C:.
QString logDir();
// Stands in for the Windows folder: bare INI names are found here.
QString windowsDir();
// Private temporary folder (mode 0700).
QString tempDir();

// Creates the root and its folders when missing, with the private folder's
// mode; true when all of them exist afterwards.
bool ensure();

} // namespace TolvaneHome
