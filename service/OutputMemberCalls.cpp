/*
 * Each callable picks its class by dynamic_cast when called, so the window can hold or replace it
 * without including the header of either output class.
 */
#include "service/OutputMemberCalls.h"

#include "outputs/DABOutput.h"
#include "outputs/SerialOutput.h"

OutputMemberCalls OutputMemberCalls::Standard() {
    OutputMemberCalls calls;
    calls.commControl_OnComm = [](ZNTOutput& output) {
        if (auto* serial = dynamic_cast<clsZNTSerialOutput*>(&output))
            serial->commControl_OnComm();
    };
    calls.LoginToLumacast = [](ZNTOutput& output) {
        if (auto* dab = dynamic_cast<clsZNTDABOutput*>(&output))
            dab->LoginToLumacast();
    };
    return calls;
}
