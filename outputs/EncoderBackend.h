#pragma once

#include <QCoroTask>

#include <QString>
#include <QtGlobal>

#include <optional>

// The kinds of encoder an encoder output can drive (its EncoderType).
enum EncoderKind : qint32 {
    EncoderKindNone = 0,
    EncoderKindRealProducer = 1,
    EncoderKindShoutCast = 2,
    EncoderKindAsfRealTime = 4,
    EncoderKindWindowsMedia7 = 7,
};

// What an encoder output needs of the encoder it drives. One back-end per
// kind: the ShoutCast kind talks HTTP to the server; the kinds that need a
// Windows encoder automation server say that it is unavailable.
class EncoderBackend {
public:
    virtual ~EncoderBackend() = default;

    // Makes the encoder ready when the output starts. May set the output's
    // status; false when the encoder cannot be had.
    virtual bool Start(qint32& status) = 0;
    // Lets go of the encoder when the output stops.
    virtual void Stop() {}
    // Starts again an encoder that reports itself stopped (before an update).
    virtual void StartStopped() {}
    // The output's status code, derived by kind; stored is the code the
    // output keeps.
    virtual qint32 ReadStatus(qint32 stored) = 0;
    // Sends one script command (a type and a value). Gives the status the
    // command leaves (4 after success), nullopt when it changes nothing. A
    // coroutine: the caller keeps the back-end alive until it ends.
    virtual QCoro::Task<std::optional<qint32>> SendScript(QString type, QString value) = 0;
    // True for a kind that is sent to whatever its status reads.
    virtual bool SendsInAnyStatus() const { return false; }
    // True when the last command found the encoder silent (a wait ran out):
    // the rest of the update's commands are left out.
    virtual bool FoundSilent() const { return false; }
};

// The class name of the automation server a kind needs; "" for the kinds
// that need none.
QString EncoderServerClassName(qint32 kind);

// A kind that needs a Windows encoder automation server (RealProducer, ASF
// real-time encoder, Windows Media Encoder 7 agent). None exists here: Start
// writes one log line saying so and fails, nothing is ever sent, and the
// status reads as the kind reads it without its encoder object ("Off" for
// the Windows Media Encoder 7 agent, "Error" for the other two).
class UnavailableEncoder final : public EncoderBackend {
public:
    explicit UnavailableEncoder(qint32 kind) : m_kind(kind) {}

    bool Start(qint32& status) override;
    qint32 ReadStatus(qint32 stored) override;
    QCoro::Task<std::optional<qint32>> SendScript(QString type, QString value) override;

private:
    qint32 m_kind;
};

// No kind chosen, or a code that names no kind: "Error", nothing is sent.
class NoEncoder final : public EncoderBackend {
public:
    bool Start(qint32& status) override;
    qint32 ReadStatus(qint32 stored) override;
    QCoro::Task<std::optional<qint32>> SendScript(QString type, QString value) override;
};
