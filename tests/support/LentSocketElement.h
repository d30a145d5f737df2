#pragma once

#include "platform/net/SocketControl.h"

#include <QObject>

// Plays the service window's part for one element of its socket control
// arrays: the control is the window's, lent to an output, and the window
// closes it when it raises Error or Close.
//
// Tests that use it link the socket control (znt_platform_net).
class LentSocketElement {
public:
    LentSocketElement() {
        QObject::connect(&control, &SocketControl::Error, &control, [this] { control.Close(); });
        QObject::connect(&control, &SocketControl::Closed, &control, [this] { control.Close(); });
    }
    LentSocketElement(const LentSocketElement&) = delete;
    LentSocketElement& operator=(const LentSocketElement&) = delete;

    SocketControl control;
};
