/*
 * Two back-ends that send nothing: one for the kinds whose automation server is absent, one for no
 * kind or an unknown code. Neither ever reads as OK or asks to be sent to in any status, so the
 * encoder output's UpdateOutput gives up before it reaches SendScript.
 */
#include "outputs/EncoderBackend.h"

#include "core/OutputTypes.h"
#include "core/ProgramLog.h"

QString EncoderServerClassName(qint32 kind) {
    switch (kind) {
    case EncoderKindRealProducer:
        return QStringLiteral("RealProducerControl.ProducerControl");
    case EncoderKindAsfRealTime:
        return QStringLiteral("Asf.RealTimeEncoder");
    case EncoderKindWindowsMedia7:
        return QStringLiteral("WMEncAgt.WMEncoderAgent");
    default:
        return QString();
    }
}

bool UnavailableEncoder::Start(qint32& status) {
    Q_UNUSED(status);
    WriteLog(QStringLiteral("Encoder not available: the automation server \"") +
                 EncoderServerClassName(m_kind) +
                 QStringLiteral("\" does not exist on this system, nothing is sent"),
             -1);
    return false;
}

qint32 UnavailableEncoder::ReadStatus(qint32 stored) {
    Q_UNUSED(stored);
    // Without its encoder object the agent's kind reads "Off"; asking the
    // other two kinds' missing object fails, which reads "Error".
    return m_kind == EncoderKindWindowsMedia7 ? OutputStatusOff : OutputStatusError;
}

// No value means nothing changed, so a direct SendScriptCommand leaves the output's status as it
// was.
QCoro::Task<std::optional<qint32>> UnavailableEncoder::SendScript(QString type, QString value) {
    Q_UNUSED(type);
    Q_UNUSED(value);
    co_return std::nullopt;
}

// Succeeds, unlike UnavailableEncoder, so an output with no kind chosen starts without a log line;
// its status still holds back updates.
bool NoEncoder::Start(qint32& status) {
    Q_UNUSED(status);
    return true;
}

qint32 NoEncoder::ReadStatus(qint32 stored) {
    Q_UNUSED(stored);
    return OutputStatusError;
}

QCoro::Task<std::optional<qint32>> NoEncoder::SendScript(QString type, QString value) {
    Q_UNUSED(type);
    Q_UNUSED(value);
    co_return std::nullopt;
}
