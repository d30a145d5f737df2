#pragma once

#include <QtGlobal>

// Program-wide values that the main window's start-up sets and the rest of
// the program reads.

// Keep the web output's temporary files ("/PRESERVETEMPFILES").
extern bool PreserveTempFiles;
// Number of next and previous item slots a service window accepts, clears
// and shows.
extern qint32 ItemSlotCount;
