#pragma once

#include "core/ZNTOutput.h"
#include "outputs/OutputTextChoice.h"
#include "outputs/SendLog.h"

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>

#include <deque>
#include <memory>
#include <vector>

class SerialPortControl;

// The Serial output: sends one line of text out of a serial port on every
// update of its service, typically to an RDS encoder, and the travel-flag
// strings when the service's travel flag goes on or off. The port is a
// serial-port control that the service window lends in StartOutput; the
// output opens it, keeps it open and closes it in StopOutput. Every text
// it is asked to send is also written to a per-day send log in the service's
// LoggingPath, stamped with the time its send began and written once what
// became of it is known: when all of it that was queued has left the port,
// or when the port closed with the rest still queued (dropped then, marked
// as not or partly sent). A text counts as given once it has left the
// port: one still queued when the output is stopped for a change is owed
// (TakeOwedWork), to be given again by the output now in its place.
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
    std::vector<OwedWork> TakeOwedWork() override { return std::exchange(m_owed, {}); }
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

    // A text sent out of the port, until its send-log line is written.
    struct SentText {
        quint64 opening = 0; // the opening of the port it went out on
        qint64 start = 0;    // its first byte among the bytes queued then
        qint64 size = 0;     // its bytes
        qint64 queued = -1;  // of them, queued (-1 while its send goes on)
        qint64 left = 0;     // of them, those that have left the port
        bool ended = false;  // that opening has ended: the rest was dropped
        bool given = false;  // its send counted it as given (queued whole)
        OwedWork work = OwedWork::Run;
        QDateTime began;
        QString escaped;
        SendLog::Place logPlace;
        QString logName;
    };

    QCoro::Task<bool> SendText(clsZNTService& ParentService, QString strString, OwedWork work);
    // Follows the bytes of the texts sent as they leave the lent port.
    void FollowPort();
    void TrackLeaving();
    // Writes the send-log lines of the texts whose outcome is known, in the
    // order they were sent; with `owing`, a text given that the port
    // dropped is owed.
    void WriteSettledLines(bool owing = false);

    static QByteArray LineEndOf(const QByteArray& bytes);
    bool OpenPort(const QString& failurePrefix);
    QCoro::Task<> SendTravelString(clsZNTService& ParentService, QString text, const char* member,
                                   OwedWork work);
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
    std::deque<std::shared_ptr<SentText>> m_sent;
    std::vector<OwedWork> m_owed;
    bool m_tracking = false;
    // The receiver of the lent port's LeftChanged: goes with the output.
    std::unique_ptr<QObject> m_portEvents = std::make_unique<QObject>();
};
