#pragma once

#include "core/ZNTOutput.h"
#include "outputs/OutputTextChoice.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class DabClientControl;

// The DAB output: sends one DLS text per update of its service to a DAB text
// server, through a DAB client control that the service window lends in
// StartOutput. Before each update it drives the control towards "logged on"
// (connect, log on), waiting at most kWaitLimitMs per step while the event
// loop runs (a step that runs out of time is logged with what it waited
// for); an update is sent only while logged on. The control progresses only
// through the event loop, so every wait is a coroutine's. Every text sent
// is also written to a per-day send log in the service's LoggingPath.
//
// A text counts as given once the server has answered it. The server shows
// its service's default text once the last client logged on for it has
// gone, so an output stopped for a change while logged on owes its peer
// the current text (TakeOwedWork), which the output started in its place
// sends. An update that found the control still on its way to "logged on"
// asks for a run of the kind once it gets there.
class clsZNTDABOutput : public ZNTOutput {
public:
    static constexpr int kWaitLimitMs = 3000;

    QString ServerName;
    qint32 ServerPort = 4000; // 1 to 65535
    QString ServiceName;      // the DAB service to log on as
    QString ServicePassword;  // never logged, never sent (the control proves it)
    qint16 PollSeconds = 20;  // the control's keep-alive interval
    QString SimpleTextFormat;
    QString AppendCharsFormat;
    QString AlternateStrings;
    bool AlternateStringsWhenEmpty = true;
    qint16 MaxNumberChars = 128; // 0 or less: no limit

    clsZNTDABOutput();
    clsZNTDABOutput(const clsZNTDABOutput&) = delete;
    clsZNTDABOutput& operator=(const clsZNTDABOutput&) = delete;

    // A control still connected to another server is closed first; the new
    // connection follows once it has closed (at most kWaitLimitMs later).
    bool StartOutput(QObject* NewControlObject) override;
    bool StopOutput() override;
    std::vector<OwedWork> TakeOwedWork() override;
    QCoro::Task<bool> PrepareOutput(clsZNTService& ParentService) override;
    QCoro::Task<bool> UpdateOutput(clsZNTService& ParentService) override;
    QCoro::Task<bool> FinishOutput(clsZNTService& ParentService) override;

    // From the control's connection state: 0 off (closed, closing, no
    // control), 1 connecting, 2 connected, 3 logging on, 4 logged on; 5 when
    // closed after the last connect or log-on failed.
    qint32 Status() override;
    void SetStatus(qint32 vNewValue) override { m_status = vNewValue; }

    QString GetShortTypeDescription() override;
    QString GetStatusString(qint32& StatusColor) override;
    QString GetInformationString() override;

    void StoreOutputInformation(qint16 ServiceNumber, qint16 OutputNumber) override;
    void GetOutputInformation(qint16 ServiceNumber, qint16 OutputNumber) override;

    // Logs on once the control reads connected. The service window calls it
    // when the lent control raises its first event (Connected).
    void LoginToLumacast();

    // Where the text choice reads its time, random numbers and schedule files.
    void SetTextSources(const OutputTextSources& sources) { m_textSources = sources; }

private:
    bool ConnectToLumacast();
    // Connects `client` once the close StartOutput began has ended, unless
    // the output is gone or has let go of the client by then.
    QCoro::Task<> ConnectOnceClosed(std::weak_ptr<const bool> alive,
                                    QPointer<DabClientControl> client);
    // Waits on the event loop until `done` holds for the state of `client`,
    // the state falls to 0 (unless waiting for 0), or kWaitLimitMs have
    // passed; the last is logged as timeOutCause "within 3 s". False when the
    // output let go of the client meanwhile, or the program is closing (each
    // logged as the member's exit).
    QCoro::Task<bool> WaitForState(QPointer<DabClientControl> client, std::function<bool(int)> done,
                                   QString timeOutCause);
    // True while the output still holds `client`, the control a step began on.
    bool Holds(const QPointer<DabClientControl>& client) const;
    // Waits until the server has answered the text sent last on `client`;
    // false when it did not (the connection ended, the output let go of the
    // client, the program is closing, or no answer within the limit).
    QCoro::Task<bool> WaitForAnswer(QPointer<DabClientControl> client);
    // Once logged on: a run of the kind, when an update found the control
    // on its way there and no frame of this output is under way.
    void OnLoggedOn();
    QString SendLogFileName() const;

    // Lives as long as the output: a job that may outlast it holds it weakly.
    const std::shared_ptr<const bool> m_alive = std::make_shared<const bool>(true);
    QPointer<DabClientControl> m_client;
    OutputTextSources m_textSources;
    qint32 m_status = 0;
    bool m_failed = false;
    // The stop closed a logged-on connection: the server forgot the text.
    bool m_owesText = false;
    // An update went out unsent for want of the log-on.
    bool m_updateMissed = false;
    // Between PrepareOutput and FinishOutput of a frame.
    bool m_inFrame = false;
    QPointer<clsZNTService> m_service;
    // The receiver of the lent client's LoggedOn: goes with the output.
    std::unique_ptr<QObject> m_clientEvents = std::make_unique<QObject>();
};
