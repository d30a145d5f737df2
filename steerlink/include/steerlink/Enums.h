#pragma once

#include "steerlink/Export.h"

#include <QObject>

// The enumerations that travel with the network-control protocol or describe
// the states of its two controls. Their names and values are part of the
// library's public type information (see QMetaEnum).
namespace steerlink {
Q_NAMESPACE_EXPORT(STEERLINK_EXPORT)

// The client control's state.
enum enNCCStatus : qint32 {
    nccDisconnected = 0,
    nccConnecting = 1,
    nccConnected = 2,
    nccRequestingControl = 3,
    nccHasControl = 4,
    nccReleasing = 5,
};
Q_ENUM_NS(enNCCStatus)

// How a client asks for control and how it reacts to a refusal.
enum enQNetworkReqMode : qint32 {
    qsrqPolite = 0,
    qsrqSilent = 1,
    qsrqForce = 2,
};
Q_ENUM_NS(enQNetworkReqMode)

// How the controller gives control up to another connection.
enum enQNetworkRelMode : qint32 {
    qsrlWaitRelease = 0,
    qsrlImmedRelease = 1,
    qsrlNeverRelease = 2,
};
Q_ENUM_NS(enQNetworkRelMode)

// The server control's state, used as bits: its Status is 0, 1, 2 or 3.
enum enNCSStatus : qint32 {
    ncsOff = 0,
    ncsListening = 1,
    ncsControlled = 2,
};
Q_ENUM_NS(enNCSStatus)

// The background of a control's status label. The status strips turn it into
// a real colour; ButtonFace is the system's button colour.
enum class StatusColour { ButtonFace, Yellow, Green, Red };
Q_ENUM_NS(StatusColour)

} // namespace steerlink
