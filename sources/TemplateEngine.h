#pragma once

#include <QString>
#include <QStringList>

class clsZNTService;

// The template engine every output formats its text with.
//
// A format text is copied unchanged except for two constructs:
// - tags "<ZNT_" slot "_" field [ "_" number ] ">", "<ZNT_SIMPLETEXT>" and
//   "<ZNT_SPECIAL_" element ">", replaced by the value they name;
// - sections "[" content "]", output without their brackets; a section whose
//   content begins with "(<ZNT" is a condition, "(" tag ("=" | "!=") value ")"
//   text, and gives its text only when the condition holds.
// Sections are resolved first, then tags; inserted values are never scanned
// again. The slots read the service's items as they are at the call.
//
// Files that the result refers to (pictures named by picture tags and the
// additional files of every item a tag reads) are appended to files, each
// once. With urlEncode every value read from an item or the service is
// URL-encoded with spaces as "+"; picture file names are not.
QString ExpandTemplate(const QString& templateText, const clsZNTService& service,
                       const QString& simpleText, QStringList& files, bool urlEncode);

// Appends path to files unless an entry already equals it, ignoring letter
// case: the whole paths with compareFullPath, otherwise their file-name parts.
void AddUniqueFileToList(QStringList& files, const QString& path, bool compareFullPath);
