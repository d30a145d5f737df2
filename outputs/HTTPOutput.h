#pragma once

#include "core/ZNTOutput.h"
#include "outputs/HttpExchange.h"

#include <QPointer>
#include <QString>

class SocketControl;

// The HTTP request output: tells a web server about every update of its
// service with one or more HTTP/1.1 requests, GET or POST, whose query or body
// is the format text filled in with URL-encoded values. A format holding
// "####" sends each piece between the separators as a request of its own.
// Requests may carry Basic authorization.
//
// The output owns no socket: the service window lends it a socket control in
// StartOutput. Each request opens its own connection, reads the server's
// status line (an answer outside 2xx shows "Error" and is logged) and closes
// the connection. Its waits return to the event loop and are bounded; the
// service is not touched after the first of them. The output reads
// the answer itself while a request runs, so the window must leave the
// socket's received data to it; the window only closes the socket on its
// Error and Close events.
class clsZNTHTTPOutput : public ZNTOutput {
public:
    static constexpr qint32 RequestGET = 0;
    static constexpr qint32 RequestPOST = 1;
    static constexpr qint16 DefaultServerPort = 80;

    // The format a new output starts with.
    static const QString DefaultFormat;
    // The server a new output starts with: this computer.
    static const QString DefaultServerName;

    QString ServerName = DefaultServerName;
    qint16 ServerPort = DefaultServerPort;
    qint32 HTTPRequestType = RequestGET;
    bool bAuthentication = false;
    QString mstrUsername;
    QString mstrPassword;
    QString URL; // the request target's path, put into the request line as it is
    QString SimpleTextFormat = DefaultFormat;

    bool StartOutput(QObject* NewControlObject) override;
    bool StopOutput() override;
    QCoro::Task<bool> PrepareOutput(clsZNTService& ParentService) override;
    QCoro::Task<bool> UpdateOutput(clsZNTService& ParentService) override;
    QCoro::Task<bool> FinishOutput(clsZNTService& ParentService) override;

    // 0 without a socket; otherwise the stored code.
    qint32 Status() override;
    void SetStatus(qint32 vNewValue) override { m_status = vNewValue; }

    QString GetShortTypeDescription() override;
    QString GetStatusString(qint32& StatusColor) override;
    QString GetInformationString() override;

    void StoreOutputInformation(qint16 ServiceNumber, qint16 OutputNumber) override;
    void GetOutputInformation(qint16 ServiceNumber, qint16 OutputNumber) override;

    // The whole request for one piece of text, as it goes out; empty for a
    // request type that is neither GET nor POST.
    QByteArray BuildRequest(const QString& text) const;

private:
    // True when the Authorization line goes out.
    bool SendsAuthorization() const;
    // Authorization asked for with a blank user name or password: says so in
    // a box that holds nobody (one at a time for this output); the request
    // goes on as after its OK.
    void WarnAboutBlankCredentials() const;
    // Sends one request; false when it failed (the status shows how).
    QCoro::Task<bool> SendHTTPRequest(QString text);

    QPointer<SocketControl> m_socket;
    qint32 m_status = 0;
    // The server let a wait of this update run out: nothing more is sent to
    // it until the next update.
    bool m_serverSilent = false;
};

// The Basic authorization token of a user name and password, on one line.
QString BuildBasicAuthorization(const QString& userName, const QString& password);
