#pragma once

#include "platform/dab/DabLineReader.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QTcpSocket;
class QTimer;

// One client connection accepted by the DAB server control: takes the
// client through log-on (challenge and proof), then receives its DLS texts.
// Any line it cannot accept ends the connection with an ERROR line; so does
// a line over the length limit or silence longer than the message time-out.
// A peer that leaves its replies unread is not read from until it takes
// them, and is closed when they stay unread (DabProtocol::kStalledSendMs).
class DabServerConnection : public QObject {
    Q_OBJECT

public:
    // The password of a service, or nothing when no service has that name.
    using PasswordLookup = std::function<std::optional<QString>(const QString& serviceName)>;
    // Milliseconds to hold back the answer to a refused log-on from an address.
    using RefusalDelay = std::function<int(const QString& address)>;

    // Takes over the socket. timeoutSeconds 0: no time-out. Without
    // refusalDelay a refused log-on is answered at once.
    DabServerConnection(QTcpSocket* socket, int timeoutSeconds, PasswordLookup passwordOf,
                        RefusalDelay refusalDelay = {}, QObject* parent = nullptr);
    ~DabServerConnection() override;

    bool isLoggedOn() const { return m_phase == Phase::LoggedOn; }
    bool isEnding() const { return m_phase == Phase::Ending; }
    QString serviceName() const { return m_serviceName; }
    // The client's address as the server sees it, and the name it gave.
    QString address() const { return m_address; }
    QString clientName() const { return m_clientName; }
    // Reply bytes the peer has not taken yet.
    qint64 unsentBytes() const;

    // Ends the connection from our side with an ERROR line giving `reason`.
    void end(const QString& reason);

signals:
    void loggedOn();
    void textReceived(const QString& text);
    // A diagnostic line about this connection.
    void message(const QString& text);
    // The connection is ending; raised once. clean: the client said goodbye.
    // wasLoggedOn tells whether it had been logged on.
    void ended(bool clean, bool wasLoggedOn);
    // The socket is gone; the object may be deleted.
    void finished();

private:
    enum class Phase { AwaitLogOn, AwaitProof, Refusing, LoggedOn, Ending };

    void onReadyRead();
    void onBytesWritten();
    bool sendBacklogFull() const;
    void handleLine(const QByteArray& bytes);
    bool handleLogOn(const QString& line);
    bool handleProof(const QString& line);
    bool handleText(const QString& line);
    void send(const QString& command, const QStringList& fields = {});
    void finish(bool clean);
    void emitFinished();
    void refuse(const QString& reason);
    void refuseLater(const QString& reason);

    QTcpSocket* m_socket;
    QTimer* m_silence;
    QTimer* m_linger;
    QTimer* m_stalled;
    QTimer* m_refusal;
    PasswordLookup m_passwordOf;
    RefusalDelay m_refusalDelay;
    int m_timeoutSeconds;
    DabLineReader m_reader;
    Phase m_phase = Phase::AwaitLogOn;
    QString m_challenge;
    QString m_serviceName;
    QString m_address;
    QString m_clientName;
    QString m_refusalReason;
    bool m_finishedSent = false;
};
