/*
 * Gives the shared start-up values their storage and their defaults.
 */
#include "core/ProgramValues.h"

bool PreserveTempFiles = false;
qint32 ItemSlotCount = 50;
