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

// The TCP ports on which this program's services listen for their
// controllers, as their settings give them: for every service that ZNT runs
// whose information source is the playout system, 6900 plus its control
// number (1 to 20; its service number when none is stored). Service
// `except` is left out (one whose settings are being edited).
QSet<int> ServiceControlPorts(qint16 except = 0);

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
