#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

class QTcpServer;
class QTcpSocket;

// A TCP socket control: one object that either listens for connections,
// connects to a host, or holds a connection handed over by a listener.
// It reports its state as a number and its events as signals.
//
// State numbers (State()):
//   0 closed, 1 open, 2 listening, 3 connection pending, 4 resolving host,
//   5 host resolved, 6 connecting, 7 connected, 8 closing (the peer closed;
//   Close() finishes it), 9 error (Close() clears it).
//
// Error numbers (the Error signal, ErrorNumber()):
//   10013 permission denied            10048 address in use
//   10049 address not available        10051 network unreachable
//   10053 connection aborted           10054 connection reset by peer
//   10055 no buffer space              10060 connection timed out
//   10061 connection refused           11001 host not found
//   11002 host not found, try again    40006 wrong state for the request
//   40020 invalid operation (any other failure of the socket layer)
//
// A close made by our own side (Close(), or destroying the control) is never
// reported: Closed is raised only when the peer ended the connection, or when
// an established connection failed after Error was raised and nobody closed it.
class SocketControl : public QObject {
    Q_OBJECT
    Q_PROPERTY(int State READ State)
    Q_PROPERTY(quint16 LocalPort READ LocalPort WRITE setLocalPort)
    Q_PROPERTY(QString RemoteHost READ RemoteHost)
    Q_PROPERTY(QString RemoteHostIP READ RemoteHostIP)
    Q_PROPERTY(quint16 RemotePort READ RemotePort)
    Q_PROPERTY(qint64 BytesReceived READ BytesReceived)

public:
    enum StateNumber {
        StateClosed = 0,
        StateOpen = 1,
        StateListening = 2,
        StateConnectionPending = 3,
        StateResolvingHost = 4,
        StateHostResolved = 5,
        StateConnecting = 6,
        StateConnected = 7,
        StateClosing = 8,
        StateError = 9,
    };

    enum ErrorNumber {
        ErrPermissionDenied = 10013,
        ErrAddressInUse = 10048,
        ErrAddressNotAvailable = 10049,
        ErrNetworkUnreachable = 10051,
        ErrConnectionAborted = 10053,
        ErrConnectionReset = 10054,
        ErrNoBufferSpace = 10055,
        ErrTimedOut = 10060,
        ErrConnectionRefused = 10061,
        ErrHostNotFound = 11001,
        ErrHostNotFoundTryAgain = 11002,
        ErrWrongState = 40006,
        ErrInvalidOperation = 40020,
    };

    // Bytes the control holds of received data before it stops reading from
    // the network until the host takes some (GetData).
    static constexpr qint64 kReadBufferSize = 64 * 1024;

    explicit SocketControl(QObject* parent = nullptr);
    ~SocketControl() override;

    int State() const { return m_state; }

    // The local port to listen on or connect from (0: any). After Listen it
    // reads back the port actually listened on.
    quint16 LocalPort() const;
    void setLocalPort(quint16 port) { m_localPort = port; }

    // The name or address given to Connect; for an accepted connection the
    // peer's address.
    QString RemoteHost() const;
    // The peer's address as text (IPv4 addresses in dotted form); "" without
    // a connection.
    QString RemoteHostIP() const;
    quint16 RemotePort() const;

    // Received bytes not yet taken with GetData.
    qint64 BytesReceived() const;
    // Bytes handed to SendData that are not yet on the network.
    qint64 BytesPending() const;

    // Listens on all interfaces at LocalPort. False (with ErrorNumber and
    // ErrorDescription set) when the port cannot be opened or the control is
    // not closed.
    bool Listen();
    // Starts connecting to host:port; the outcome arrives as Connected or
    // Error. False (error 40006) when the control is not closed.
    bool Connect(const QString& host, quint16 port);
    // Takes over the pending connection of a ConnectionRequest. Only valid
    // while that signal is being handled; false when the control is not
    // closed or the request is unknown.
    bool Accept(int requestID);
    // Ends whatever the control holds and returns it to state 0. Data already
    // handed to SendData is still delivered before the connection closes.
    // Nothing is reported for this close.
    void Close();

    // Queues bytes for sending; false (error 40006) unless connected.
    bool SendData(const QByteArray& bytes);
    // Takes up to maxLength received bytes (all of them when negative).
    QByteArray GetData(qint64 maxLength = -1);

    int ErrorNumber() const { return m_errorNumber; }
    QString ErrorDescription() const { return m_errorDescription; }

signals:
    // The connection started with Connect is established.
    void Connected();
    // New bytes arrived; bytesTotal is everything waiting to be taken.
    void DataArrival(qint64 bytesTotal);
    // The peer closed the connection (state 8). Never raised for our own close.
    void Closed();
    void Error(int number, const QString& description);
    // A peer asks to connect to the listening control. Accept(requestID) on a
    // closed control takes the connection; one not taken is closed when the
    // handlers have returned.
    void ConnectionRequest(int requestID);
    void SendProgress(qint64 bytesSent, qint64 bytesRemaining);
    // Everything handed to SendData has gone out.
    void SendComplete();
    // State() changed (for waits on it; raised for every change, ours too).
    void StateChanged();

private:
    void attach(QTcpSocket* socket);
    void detach();
    void setState(int state) {
        if (m_state == state)
            return;
        m_state = state;
        emit StateChanged();
    }
    void setError(int number, const QString& description);
    void onIncomingConnections();
    void onSocketStateChanged();
    void onSocketConnected();
    void onSocketReadyRead();
    void onSocketDisconnected();
    void onSocketError();
    void onBytesWritten(qint64 bytes);

    QPointer<QTcpSocket> m_socket;
    QTcpServer* m_server = nullptr;
    int m_state = StateClosed;
    quint16 m_localPort = 0;
    QString m_remoteHost;
    bool m_wasConnected = false;
    int m_errorNumber = 0;
    QString m_errorDescription;
};
