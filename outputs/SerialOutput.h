#pragma once

#include "core/ZNTOutput.h"
#include "outputs/OutputTextChoice.h"

#include <QByteArray>
#include <QPointer>
#include <QString>

class SerialPortControl;

// The Serial output: sends one line of text out of a serial port on every
// update of its service, typically to an RDS encoder, and the travel-flag
// strings when the service's travel flag goes on or off. The port is a
// serial-port control that the service window lends in StartOutput; the
// output opens it, keeps it open and closes it in StopOutput. Every text
// it is asked to send is also written to a per-day send log in the service's
// LoggingPath, marked when it did not go out whole (also when the output let
// go of the port during the send).
//
// A whole send only queues the bytes; a slow send is a coroutine that returns
// to the event loop while it waits, at most kDrainLimitMs per slice for the
// port to take it, so the rest of the program goes on meanwhile. The service's
// engine gives an output one job at a time, so two texts never mix on the
// line. A text cut short (its drain limit, the port let go of, closed or
// lost) leaves the far end inside a line; the next text out of that port,
// from this output or the one that took the port over, begins with that
// line's end.
class clsZNTSerialOutput : public ZNTOutput {
public:
    static constexpr int kSliceLength = 8;
    static constexpr int kSlicePauseMs = 10;
    static constexpr int kDrainLimitMs = 2000;
    // The longest time between two looks at a line that does not drain.
    static constexpr int kDrainLookCapMs = 250;

    qint16 CommPort = 1;
    QString Settings = QStringLiteral("9600,n,8,1"); // baud rate, parity, data bits, stop bits
    qint32 HandShaking = 0; // 0 none, 1 XOn/XOff, 2 RTS/CTS, 3 RTS/CTS and XOn/XOff
    QString SimpleTextFormat;
    QString AppendCharsFormat;
    QString AlternateStrings;
    bool AlternateStringsWhenEmpty = true;
    QString TravelActivateFormat = QStringLiteral("TA=1{0D}{0A}"); // escape codes, then a template
    QString TravelDeactivateFormat = QStringLiteral("TA=0{0D}{0A}"); // the same
    qint16 MaxNumberChars = 0;                                       // 0 or less: no limit
    bool UseSlowSend = false; // slices of kSliceLength characters, each drained

    clsZNTSerialOutput();

    bool StartOutput(QObject* NewControlObject) override;
    bool StopOutput() override;
    QCoro::Task<bool> PrepareOutput(clsZNTService& ParentService) override;
    QCoro::Task<bool> UpdateOutput(clsZNTService& ParentService) override;
    QCoro::Task<bool> FinishOutput(clsZNTService& ParentService) override;

    QCoro::Task<bool> SendString(clsZNTService& ParentService, QString strString) override;
    QCoro::Task<> SetTravelFlagActivated(clsZNTService& ParentService) override;
    QCoro::Task<> SetTravelFlagCleared(clsZNTService& ParentService) override;
    QString TravelFlagText(clsZNTService& ParentService, bool activated) override;
    QCoro::Task<> SendTravelFlagText(clsZNTService& ParentService, QString text,
                                     bool activated) override;

    // 5 after a failed open, write or lost port until a send succeeds;
    // otherwise 4 while the port is open, else 0.
    qint32 Status() override;
    void SetStatus(qint32 vNewValue) override { m_status = vNewValue; }

    QString GetShortTypeDescription() override;
    QString GetStatusString(qint32& StatusColor) override;
    QString GetInformationString() override;

    void StoreOutputInformation(qint16 ServiceNumber, qint16 OutputNumber) override;
    void GetOutputInformation(qint16 ServiceNumber, qint16 OutputNumber) override;

    // The service window calls this when the lent control raises OnComm.
    void commControl_OnComm();

    // Where the text choice reads its time, random numbers and schedule files.
    void SetTextSources(const OutputTextSources& sources) { m_textSources = sources; }

private:
    enum class SendResult { Sent, Failed, Cut };

    static QByteArray LineEndOf(const QByteArray& bytes);
    bool OpenPort(const QString& failurePrefix);
    QCoro::Task<> SendTravelString(clsZNTService& ParentService, QString text, const char* member);
    // True while the output still holds `port`, the control a send began on.
    bool Holds(const QPointer<SerialPortControl>& port) const;
    SendResult SendWhole(SerialPortControl& port, const QByteArray& bytes);
    QCoro::Task<SendResult> SendSlowly(QPointer<SerialPortControl> port, QByteArray bytes);
    QCoro::Task<bool> WaitForDrain(QPointer<SerialPortControl> port);
    void LogDataReceived();
    QString SendLogFileName() const;

    QPointer<SerialPortControl> m_commControl;
    OutputTextSources m_textSources;
    qint32 m_status = 0;
    bool m_failed = false;
};
