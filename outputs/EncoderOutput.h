#pragma once

#include "core/ZNTOutput.h"
#include "outputs/EncoderBackend.h"

#include <QPointer>
#include <QString>

#include <memory>

class SocketControl;

// The internet encoder output: hands the service's now-playing text to a
// streaming encoder as script commands, each a type and a value ("TEXT:" and
// the title in the default format). A format holding "####" is a sequence of
// commands; a piece without a type is sent as "TEXT".
//
// The encoder is reached through a back-end chosen by EncoderType: the
// ShoutCast kind updates the server's song title over HTTP on the socket
// control the service window lends in StartOutput; the kinds that need a
// Windows encoder automation server report that it is unavailable. As with
// the HTTP output, the ShoutCast kind reads the server's answer itself.
class clsZNTEncoderOutput : public ZNTOutput {
public:
    // The format a new output starts with.
    static const QString DefaultFormat;
    // The server a new output starts with: this computer.
    static const QString DefaultServerName;
    static constexpr qint16 DefaultShoutCastPort = 8000;
    // A command's type ends at its first ":" when that stands at most here.
    static constexpr int kMaxTypeLength = 50;

    qint32 EncoderType = EncoderKindNone;
    QString ASDFileLocation; // stream description the ASF real-time encoder loads
    QString WME7ComputerName = DefaultServerName;
    QString WME7StreamIDName; // the Windows Media encoder that receives the commands
    QString SHOUTCastServerName = DefaultServerName;
    qint16 SHOUTCastServerPort = DefaultShoutCastPort;
    QString SHOUTCastServerPassword;
    // Non-zero: a command is sent even when its value is empty.
    qint16 SendEmptyStrings = 1;
    QString SimpleTextFormat = DefaultFormat;

    clsZNTEncoderOutput();
    ~clsZNTEncoderOutput() override;

    bool StartOutput(QObject* NewControlObject) override;
    bool StopOutput() override;
    QCoro::Task<bool> PrepareOutput(clsZNTService& ParentService) override;
    QCoro::Task<bool> UpdateOutput(clsZNTService& ParentService) override;
    QCoro::Task<bool> FinishOutput(clsZNTService& ParentService) override;
    QCoro::Task<> SendScriptCommand(QString ScriptType, QString scriptCommand) override;

    // Derived by encoder kind; the result is stored as well.
    qint32 Status() override;
    void SetStatus(qint32 vNewValue) override { m_status = vNewValue; }

    QString GetShortTypeDescription() override;
    QString GetStatusString(qint32& StatusColor) override;
    QString GetInformationString() override;

    void StoreOutputInformation(qint16 ServiceNumber, qint16 OutputNumber) override;
    void GetOutputInformation(qint16 ServiceNumber, qint16 OutputNumber) override;

    // Splits one command into its type ("TEXT" when it has none) and value.
    static void ParseScriptCommand(const QString& text, QString& ScriptType, QString& Value);

private:
    // The back-end of the kind EncoderType names now, made when first needed.
    EncoderBackend& Backend();
    std::shared_ptr<EncoderBackend> MakeBackend() const;

    QPointer<SocketControl> m_socket;
    // Shared with a send in progress, which keeps it alive when the output
    // lets go of it meanwhile (stopped, started again, another kind).
    std::shared_ptr<EncoderBackend> m_backend;
    qint32 m_backendKind = EncoderKindNone;
    qint32 m_status = 0;
    // A command of the current run failed: a later success must not show "OK".
    bool m_failedThisRun = false;
};
