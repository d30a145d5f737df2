#pragma once

#include <QDeadlineTimer>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>

#include "platform/dab/DabLineReader.h"

class DabTcpConnector;
class QTcpSocket;
class QTimer;

// The DAB client control: one connection to a DAB text server, logged on for
// one DAB service, sending that service's DLS text (protocol: PROTOCOL.md).
//
// ConnectionState: 0 closed, 10 closing, 20 connecting, 30 connected (ready
// to log on), 80 logging on, 100 logged on.
//   ConnectToServer: 0 -> 20 -> 30      LogOn: 30 -> 80 -> 100
//   CloseConnection: -> 10 -> 0         any failure: -> 0
//
// Progress while the caller polls. A caller may start a transition and then
// poll ConnectionState, with or without letting the event loop run between
// reads (the DAB output waits on the event loop). So in the passing states
// (10, 20, 80) each read of ConnectionState first takes in whatever the
// connection has ready (a finished connect, answers, the close) and checks
// the control's own time limits; it never waits, so no read holds the
// caller's thread. In the settled states (0, 30, 100) a read costs nothing.
// Everything also progresses through the event loop as usual. One step does
// not progress without the event loop: looking up a host name (an address
// given as such needs none), so that a dead name server never holds the
// caller; the lookup goes on in the background meanwhile.
//
// Events. The eleven events are signals, in this order: Connected (state 30:
// ready to log on; always the first event a connection raises after
// Connecting), Connecting, LoggingOn, LoggedOn, LogOnFailed, Closing, Closed,
// ConnectionLost, ConnectFailed, TextAccepted, Error. The first nine carry no
// argument. An event that arises while one of the control's own members is
// running (a ConnectionState poll included) is held and raised once control
// is back in the event loop, in order; so no handler ever runs in the middle
// of the caller's wait.
//
// Keep-alive: with nothing sent for KeepAliveSeconds (0: never) the control
// sends PING; once logged on it pings at least twice within the message
// time-out the server announced, so the server never drops an idle but
// healthy connection. A server that leaves a request (log-on, PING, DLS)
// unanswered for ReplyTimeoutMs is taken for gone: the connection is dropped
// (LogOnFailed while logging on, ConnectionLost otherwise).
class DabClientControl : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString ConnectedHost READ ConnectedHost)
    Q_PROPERTY(int ConnectionState READ ConnectionState)
    Q_PROPERTY(int KeepAliveSeconds READ KeepAliveSeconds WRITE setKeepAliveSeconds)

public:
    enum StateNumber {
        StateClosed = 0,
        StateClosing = 10,
        StateConnecting = 20,
        StateConnected = 30,
        StateLoggingOn = 80,
        StateLoggedOn = 100,
    };

    // Results of the members and numbers of the Error event; 0 is success.
    enum ErrorNumber {
        ErrNetworkUnreachable = 10051,
        ErrConnectionReset = 10054,
        ErrTimedOut = 10060,
        ErrConnectionRefused = 10061,
        ErrHostNotFound = 11001,
        ErrWrongState = 40006,
        ErrInvalidArgument = 40010,
        ErrSocket = 40020,
        ErrLogOnRefused = 20001,
        ErrNoAnswer = 20002,
        ErrProtocol = 20003,
        ErrLineTooLong = 20004,
        ErrServerError = 20005,
    };

    static constexpr int kDefaultKeepAliveSeconds = 20;
    static constexpr int kDefaultReplyTimeoutMs = 10000;
    static constexpr int kDefaultConnectTimeoutMs = 10000;
    static constexpr int kCloseTimeoutMs = 3000;

    explicit DabClientControl(QObject* parent = nullptr);
    ~DabClientControl() override;

    // Starts a connection to host:port and returns 0 without waiting for it;
    // a connection the control holds is dropped first, without events.
    // Nonzero (ErrInvalidArgument) for an empty host or a port outside 1 to
    // 65535.
    int ConnectToServer(const QString& host, int port);
    // Starts the log-on for one DAB service; only in state 30 (otherwise
    // ErrWrongState and nothing happens). The password is used for the
    // log-on proof and then forgotten; it is never sent.
    int LogOn(const QString& serviceName, const QString& password);
    // Sends one DLS text; only in state 100 (ErrWrongState). A text whose
    // line would be too long is refused (ErrLineTooLong, Error raised).
    int SendDLSText(const QString& text);
    // Texts are numbered as they are sent (1, 2, ...): the number of the
    // last text sent, and of the last the server answered (TextAccepted). A
    // text left unanswered as its connection ends is never answered.
    quint64 LastTextSent() const { return m_lastTextSent; }
    quint64 LastTextAnswered() const { return m_lastTextAnswered; }
    // Ends the connection: says goodbye, state 10 until the socket has
    // closed (at most kCloseTimeoutMs), then 0 with Closed.
    int CloseConnection();

    // The host given to ConnectToServer while a connection exists or is
    // being made (states 20 to 100); "" otherwise.
    QString ConnectedHost() const;
    // The state number; in states 10, 20 and 80 it first takes in what the
    // connection has ready (see above). Never waits.
    int ConnectionState();

    int KeepAliveSeconds() const { return m_keepAliveSeconds; }
    void setKeepAliveSeconds(int seconds) { m_keepAliveSeconds = qMax(seconds, 0); }
    int ReplyTimeoutMs() const { return m_replyTimeoutMs; }
    void setReplyTimeoutMs(int ms) { m_replyTimeoutMs = qMax(ms, 1); }
    int ConnectTimeoutMs() const { return m_connectTimeoutMs; }
    void setConnectTimeoutMs(int ms) { m_connectTimeoutMs = qMax(ms, 1); }

    // The message time-out the server announced at log-on (0: none).
    int ServerTimeoutSeconds() const { return m_serverTimeoutSeconds; }
    int ErrorNumber() const { return m_errorNumber; }
    QString ErrorDescription() const { return m_errorDescription; }

signals:
    void Connected();
    void Connecting();
    void LoggingOn();
    void LoggedOn();
    void LogOnFailed();
    void Closing();
    void Closed();
    void ConnectionLost();
    void ConnectFailed();
    void TextAccepted();
    void Error(int number, const QString& description);
    // ConnectionState() changed (for waits on it).
    void StateChanged();

private:
    // Socket side.
    void onTcpConnected(qintptr descriptor);
    void onTcpFailed(int socketError, const QString& description);
    void onSocketReadyRead();
    void onSocketDisconnected();
    void onSocketError();
    void handleLine(const QByteArray& bytes);
    void handleChallenge(const QString& line);
    void handleOk(const QString& line);
    void handleDenied(const QString& line);
    void handleServerError(const QString& line);

    // Our side.
    bool send(const QString& command, const QStringList& fields = {}, bool expectsReply = true);
    void takeInReady();
    void checkTimeLimits();
    void scheduleTimeLimits();
    int keepAliveIntervalMs() const;
    void setState(int state);
    void dropSocket();
    void finishClose();
    void fail(int number, const QString& description);
    int recordError(int number, const QString& description);
    void raise(std::function<void()> emitter);
    void raisePending();

    DabTcpConnector* m_connector;
    QTcpSocket* m_socket = nullptr;
    QTimer* m_timer;
    DabLineReader m_reader;
    int m_state = StateClosed;
    QString m_host;
    QString m_serviceName;
    QString m_password;
    bool m_answeredChallenge = false;
    int m_serverTimeoutSeconds = 0;

    int m_keepAliveSeconds = kDefaultKeepAliveSeconds;
    int m_replyTimeoutMs = kDefaultReplyTimeoutMs;
    int m_connectTimeoutMs = kDefaultConnectTimeoutMs;
    QDeadlineTimer m_stateDeadline = QDeadlineTimer::Forever;
    QDeadlineTimer m_replyDeadline = QDeadlineTimer::Forever;
    QDeadlineTimer m_pingDue = QDeadlineTimer::Forever;
    int m_unanswered = 0;
    // The texts sent on this connection that wait for their answer.
    QList<quint64> m_textsAwaiting;
    quint64 m_lastTextSent = 0;
    quint64 m_lastTextAnswered = 0;

    int m_errorNumber = 0;
    QString m_errorDescription;

    int m_callDepth = 0;    // our own members running: events are held
    int m_handlerDepth = 0; // socket handlers running: nothing taken in inside
    QList<std::function<void()>> m_pendingEvents;
};
