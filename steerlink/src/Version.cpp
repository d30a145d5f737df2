/*
 * Joins the three version numbers with dots: 1, 2 and 3 give "1.2.3".
 */
#include "steerlink/Version.h"

namespace steerlink {

QString versionText() {
    return QStringLiteral("%1.%2.%3").arg(kVersionMajor).arg(kVersionMinor).arg(kVersionRevision);
}

} // namespace steerlink
