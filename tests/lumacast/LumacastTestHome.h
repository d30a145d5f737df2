#pragma once

#include "TestInstallation.h"

// A private installation root for one Lumacast test: TOLVANE_HOME points at
// a temporary folder whose settings store is the program-wide one; the time
// is the system's and the program log is off.
class LumacastTestHome : public TestInstallation {
public:
    LumacastTestHome() : TestInstallation(TestInstallationOptions().SystemClock().LogOff()) {}
};
