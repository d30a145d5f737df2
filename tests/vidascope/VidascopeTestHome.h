#pragma once

#include "TestInstallation.h"

// A private installation root with its own settings store, installed as the
// program-wide one for the lifetime of the fixture; the time is the system's
// and the program log is off.
class VidascopeTestHome : public TestInstallation {
public:
    VidascopeTestHome() : TestInstallation(TestInstallationOptions().SystemClock().LogOff()) {}
};
