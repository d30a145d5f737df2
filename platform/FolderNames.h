#pragma once

#include <QString>

// Finding a folder's entry by name with letter case ignored. A folder is
// listed once and its names are reused while the folder is unchanged, so
// that looking up many missing files in a large folder costs about as much
// as in an empty one.
namespace FolderNames {

// The entry of `folder` ("" for the current folder) whose name matches
// `name` ignoring letter case; empty when there is none. Of several entries
// that differ only in letter case, the one that sorts first.
QString find(const QString& folder, const QString& name);

} // namespace FolderNames
