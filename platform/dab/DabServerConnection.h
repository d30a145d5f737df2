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
class DabServerConnection : public QObject {
    Q_OBJECT

public:
    // The password of a service, or nothing when no service has that name.
    using PasswordLookup = std::function<std::optional<QString>(const QString& serviceName)>;

    // Takes over the socket. timeoutSeconds 0: no time-out.
    DabServerConnection(QTcpSocket* socket, int timeoutSeconds, PasswordLookup passwordOf,
                        QObject* parent = nullptr);
    ~DabServerConnection() override;

    bool isLoggedOn() const { return m_phase == Phase::LoggedOn; }
    bool isEnding() const { return m_phase == Phase::Ending; }
    QString serviceName() const { return m_serviceName; }
    // The client's address as the server sees it, and the name it gave.
    QString address() const { return m_address; }
    QString clientName() const { return m_clientName; }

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
    enum class Phase { AwaitLogOn, AwaitProof, LoggedOn, Ending };

    void onReadyRead();
    void handleLine(const QByteArray& bytes);
    bool handleLogOn(const QString& line);
    bool handleProof(const QString& line);
    bool handleText(const QString& line);
    void send(const QString& command, const QStringList& fields = {});
    void finish(bool clean);
    void emitFinished();
    void refuse(const QString& reason);

    QTcpSocket* m_socket;
    QTimer* m_silence;
    QTimer* m_linger;
    PasswordLookup m_passwordOf;
    int m_timeoutSeconds;
    DabLineReader m_reader;
    Phase m_phase = Phase::AwaitLogOn;
    QString m_challenge;
    QString m_serviceName;
    QString m_address;
    QString m_clientName;
    bool m_finishedSent = false;
};
