#pragma once

#include <QString>

// Where the playout system's paths lie on this machine. Paths read from
// playout files and settings may carry drive letters, "\\server\share"
// prefixes and either separator; they go through the path map, and the file
// or folder is found whatever the letter case of its levels. Paths that do
// not exist yet come back with their parent found the same way, so that a
// file created there lands in the existing folder.
QString PlayoutLocalPath(const QString& playoutPath);

// The local file of an INI name: a bare name (no separator) lies in the
// Windows folder stand-in, any other path goes through PlayoutLocalPath.
QString PlayoutIniPath(const QString& name);
