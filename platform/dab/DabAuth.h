#pragma once

#include <QString>

// Log-on proof of the DAB text protocol: the server sends a fresh random
// challenge, the client answers with
//   HMAC-SHA256(key: password as UTF-8,
//               message: "DABTEXT/1 " + challenge + " " + service name as UTF-8)
// in lower-case hex, so the password itself never crosses the wire.
namespace DabAuth {

// 32 random bytes from the system's generator, as 64 lower-case hex digits.
QString newChallenge();
// True for 64 lower-case hex digits.
bool isChallenge(const QString& text);
QString response(const QString& challenge, const QString& serviceName, const QString& password);
// Compares in constant time.
bool verify(const QString& challenge, const QString& serviceName, const QString& password,
            const QString& answer);

} // namespace DabAuth
