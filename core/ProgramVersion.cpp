/*
 * Stores the version numbers and texts, zero and empty until set, and builds the short version
 * text.
 */
#include "core/ProgramVersion.h"

int ProgramVersion::Major = 0;
int ProgramVersion::Minor = 0;
int ProgramVersion::Build = 0;
int ProgramVersion::Revision = 0;
QString ProgramVersion::ProductName;
QString ProgramVersion::CompanyName;
QString ProgramVersion::LegalCopyright;

QString ProgramVersion::Text() {
    return QStringLiteral("%1.%2.%3").arg(Major).arg(Minor).arg(Revision);
}
