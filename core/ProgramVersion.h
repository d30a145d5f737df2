#pragma once

#include <QString>

// The running program's version information, as the program file would
// carry it: the four numbers of the file version and three texts. Each
// program sets it once at start.
struct ProgramVersion {
    static int Major;
    static int Minor;
    static int Build;
    static int Revision;
    static QString ProductName;
    static QString CompanyName;
    static QString LegalCopyright;

    // Major, minor and revision joined by "." (file version 2.6.0.62 gives
    // "2.6.62"); the build number is left out.
    static QString Text();
};
