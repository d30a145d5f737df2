/*
 * Gives the identity its starting values, those of the main program.
 */
#include "core/AppInfo.h"

QString AppInfo::Title = QStringLiteral("Tolvane ZNT");
QString AppInfo::FileName = QStringLiteral("znt");
