/*
 * Fills the program-wide title, file name and version values, then gives Qt the same version and
 * its own application and organisation names.
 */
#include "app/ZntIdentity.h"

#include "core/AppInfo.h"
#include "core/ProgramVersion.h"

#include <QGuiApplication>

void SetZntIdentity() {
    AppInfo::Title = QStringLiteral("Tolvane ZNT");
    AppInfo::FileName = QStringLiteral("znt");
    ProgramVersion::Major = ZNT_VERSION_MAJOR;
    ProgramVersion::Minor = ZNT_VERSION_MINOR;
    ProgramVersion::Build = ZNT_VERSION_PATCH;
    ProgramVersion::Revision = ZNT_VERSION_REVISION;
    ProgramVersion::ProductName = QStringLiteral("Tolvane Zentrix");
    ProgramVersion::CompanyName = QStringLiteral("Tolvane");
    ProgramVersion::LegalCopyright = QStringLiteral("Copyright (C) Tolvane. All rights reserved.");
    // The static values above are set with or without an application object, Qt's names only when
    // one exists. main calls this after constructing QApplication, so both parts run there, and
    // before it reads AppInfo::Title for the prompter.
    if (QCoreApplication::instance()) {
        QCoreApplication::setApplicationName(QStringLiteral("znt"));
        QCoreApplication::setOrganizationName(QStringLiteral("Tolvane"));
        QCoreApplication::setApplicationVersion(QStringLiteral("%1.%2.%3.%4")
                                                    .arg(ZNT_VERSION_MAJOR)
                                                    .arg(ZNT_VERSION_MINOR)
                                                    .arg(ZNT_VERSION_PATCH)
                                                    .arg(ZNT_VERSION_REVISION));
    }
}
