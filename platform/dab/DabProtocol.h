#pragma once

#include <QtGlobal>

// Constants of the DAB text line protocol (see PROTOCOL.md).
namespace DabProtocol {

// Version named in LOGON.
inline constexpr char kVersion[] = "1";

// Longest line either side accepts, in bytes, without its line end. A longer
// line ends the connection.
constexpr int kMaxLineBytes = 8192;
// Bytes of received data a socket holds before reading pauses.
constexpr int kSocketReadBufferBytes = 64 * 1024;
// Bytes taken from a socket in one step.
constexpr int kReadChunkBytes = 16 * 1024;
// Replies the server keeps for a peer that does not read them: over this it
// stops reading the peer's lines until the peer has taken some.
constexpr qint64 kMaxUnsentBytes = 64 * 1024;
// How long the replies may stay over that limit before the server closes the
// connection.
constexpr int kStalledSendMs = 10 * 1000;

// Client to server.
inline constexpr char kLogOn[] = "LOGON";
inline constexpr char kAuth[] = "AUTH";
inline constexpr char kDls[] = "DLS";
inline constexpr char kPing[] = "PING";
inline constexpr char kBye[] = "BYE";

// Server to client.
inline constexpr char kChallenge[] = "CHALLENGE";
inline constexpr char kOk[] = "OK";
inline constexpr char kDenied[] = "DENIED";
inline constexpr char kAck[] = "ACK";
inline constexpr char kPong[] = "PONG";
inline constexpr char kError[] = "ERROR";

} // namespace DabProtocol
