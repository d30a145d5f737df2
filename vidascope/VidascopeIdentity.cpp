/*
 * Fills the program-wide title and version fields; main calls it before it reads AppInfo::Title
 * for its prompter.
 */
#include "vidascope/VidascopeIdentity.h"

#include "core/AppInfo.h"
#include "core/ProgramVersion.h"

#include <QGuiApplication>

void SetVidascopeIdentity() {
    AppInfo::Title = QStringLiteral("Tolvane vidascope");
    AppInfo::FileName = QStringLiteral("vidascope");
    ProgramVersion::Major = VIDASCOPE_VERSION_MAJOR;
    ProgramVersion::Minor = VIDASCOPE_VERSION_MINOR;
    ProgramVersion::Build = VIDASCOPE_VERSION_PATCH;
    ProgramVersion::Revision = 0;
    ProgramVersion::ProductName = QStringLiteral("vidascope");
    ProgramVersion::CompanyName = QStringLiteral("Tolvane");
    ProgramVersion::LegalCopyright = QStringLiteral("Copyright (C) Tolvane. All rights reserved.");
    // The Qt names are set only once an application object exists; without one, just the fields
    // above are filled.
    if (QCoreApplication::instance()) {
        QCoreApplication::setApplicationName(QStringLiteral("vidascope"));
        QCoreApplication::setOrganizationName(QStringLiteral("Tolvane"));
    }
}
