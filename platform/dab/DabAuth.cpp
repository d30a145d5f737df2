/*
 * Makes and checks the challenge and the keyed hash that prove knowledge of a password. verify()
 * computes the expected answer with the same response() the client uses, so a change to the
 * message breaks log-on unless both ends change together.
 */
#include "platform/dab/DabAuth.h"

#include <QMessageAuthenticationCode>
#include <QRandomGenerator>

#include <array>

namespace {

constexpr int kChallengeBytes = 32;

} // namespace

QString DabAuth::newChallenge() {
    // Eight 32-bit words give the 32 bytes, which become 64 hex digits.
    std::array<quint32, kChallengeBytes / sizeof(quint32)> words{};
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    const QByteArray bytes(reinterpret_cast<const char*>(words.data()), kChallengeBytes);
    return QString::fromLatin1(bytes.toHex());
}

bool DabAuth::isChallenge(const QString& text) {
    if (text.size() != 2 * kChallengeBytes)
        return false;
    // Upper-case digits are refused.
    return std::all_of(text.begin(), text.end(), [](QChar ch) {
        return (ch >= QLatin1Char('0') && ch <= QLatin1Char('9')) ||
               (ch >= QLatin1Char('a') && ch <= QLatin1Char('f'));
    });
}

QString DabAuth::response(const QString& challenge, const QString& serviceName,
                          const QString& password) {
    const QByteArray message = "DABTEXT/1 " + challenge.toUtf8() + ' ' + serviceName.toUtf8();
    const QByteArray mac =
        QMessageAuthenticationCode::hash(message, password.toUtf8(), QCryptographicHash::Sha256);
    return QString::fromLatin1(mac.toHex());
}

bool DabAuth::verify(const QString& challenge, const QString& serviceName, const QString& password,
                     const QString& answer) {
    const QByteArray expected = response(challenge, serviceName, password).toLatin1();
    const QByteArray given = answer.toUtf8();
    if (given.size() != expected.size())
        return false;
    // Differing bits are gathered over the full length, so the loop does not end at the first
    // mismatch and its duration does not tell where that was.
    unsigned char difference = 0;
    for (qsizetype i = 0; i < expected.size(); ++i)
        difference |= static_cast<unsigned char>(expected.at(i) ^ given.at(i));
    return difference == 0;
}
