#pragma once

#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

class QHostAddress;

// This program's own control ports, and whether an address is this machine:
// a bounce link to one of them would send every message back to this same
// program, for ever.

// A service listens for its controller on this base plus its control number.
inline constexpr int kControlPortBase = 6900;

// The control number a service holds, from the number its settings give
// (the service number when none is stored): held within 1 to 20 when the
// playout system is its information source (`infoSourceType` 0).
qint32 HeldControlNumber(qint32 infoSourceType, qint32 readNumber);

// The TCP port a service listens on for its controller, from its source and
// the control number it holds; 0 when it listens on none.
int ControllerPort(qint32 infoSourceType, qint32 heldNumber);

// The TCP ports on which this program's services listen for their
// controllers, as their settings give them and read by the rules above: for
// every service that ZNT runs, is set up (has a name) and has the playout
// system as its information source, 6900 plus its control number. Service
// `except` is left out (one whose settings are being edited).
QSet<int> ServiceControlPorts(qint16 except = 0);

// Tells every bounce link to check itself again: this program's control
// ports may have changed (a service was loaded, reloaded or unloaded). The
// links are checked once the caller's step has returned to the event loop,
// so that what it stores meanwhile (the number of services after a removal)
// counts; announcements made before then are taken once.
void AnnounceControlPortsChanged();

// Calls `checkAgain` after each announcement, until `context` goes.
void WhenControlPortsChange(QObject* context, std::function<void()> checkAgain);

// Whether the address is this machine's own: a loopback or unspecified
// address (which reaches this machine too), or one of its interfaces'.
bool IsThisMachine(const QHostAddress& address);

// Whether `host`, when it is written as an address, is this machine; no
// value when it is a name, which must be looked up.
std::optional<bool> AddressIsThisMachine(const QString& host);

// Looks the name `host` up on the event loop (never waiting) and calls
// `done` with whether any of its addresses is this machine's. `done` is
// never called before the return, nor once `context` has gone. A name that
// cannot be looked up is not this machine: a link to it reaches nothing.
void LookUpThisMachine(const QString& host, QObject* context, std::function<void(bool)> done);
