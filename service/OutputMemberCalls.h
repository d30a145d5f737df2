#pragma once

#include "core/ZNTOutput.h"

#include <functional>

// Members that only one output kind has, which the window calls when a
// control element of that kind raises an event: the serial output's
// commControl_OnComm and the DAB output's LoginToLumacast. An output of
// another class is left alone.
struct OutputMemberCalls {
    std::function<void(ZNTOutput&)> commControl_OnComm;
    std::function<void(ZNTOutput&)> LoginToLumacast;

    // The calls on the program's serial and DAB output classes.
    static OutputMemberCalls Standard();
};
