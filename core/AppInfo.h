#pragma once

#include <QString>

// The running program's identity. Each program sets it once at start; the
// log file name, temporary file names and the previous-copy check use it.
struct AppInfo {
    // The program's title, "Tolvane ZNT" for the main program.
    static QString Title;
    // The program's file name without extension, "znt" for the main program.
    static QString FileName;
};
