#pragma once

#include "platform/dab/DabRefusalDelay.h"

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>

class DabServerConnection;
class QTcpServer;

// The DAB server control: listens for DAB clients (DabClientControl, or any
// peer speaking PROTOCOL.md), logs them on to the services it holds and
// reports the DLS texts they send.
//
// Services are numbered from 1 in the order added; a client logs on by the
// service's login name (exact, letter case counting; the first service of a
// name wins) and proves the password without sending it.
//
// Events:
//   StatusMessage(text)  diagnostics: listening, refused log-ons, ended
//                        connections and why.
//   ClientConnectionChanged(login name, connected, address, client name)
//                        connected true when a client has logged on; false
//                        when a logged-on client said goodbye.
//   ClientDisconnected(login name)
//                        a logged-on client went away without goodbye (lost,
//                        silent past msgtimeout, faulty line, services
//                        cleared).
//   TextReceived(login name, text)
//                        a DLS text from a client, line breaks as sent.
//   TextReceived2(login name, default text)
//                        the last logged-on client of a service has gone: the
//                        service is back to its default text (not raised
//                        when that text is empty).
class DabServerControl : public QObject {
    Q_OBJECT
    Q_PROPERTY(int Port READ Port WRITE setPort)
    Q_PROPERTY(int NumberOfServices READ NumberOfServices)
    Q_PROPERTY(int msgtimeout READ MsgTimeout WRITE setMsgTimeout)

public:
    static constexpr int kDefaultMsgTimeoutSeconds = 20;

    explicit DabServerControl(QObject* parent = nullptr);
    ~DabServerControl() override;

    // Stops accepting new clients; connected clients stay.
    void StopListening();
    // Forgets every service and ends every client connection.
    void ClearServices();
    void AddService(const QString& loginName, const QString& password, const QString& defaultText);
    // Listens on Port (0: any free port; Port then reads the one in use).
    // False, with a StatusMessage, when the port cannot be had.
    bool Listen();

    int Port() const;
    void setPort(int port) { m_port = port; }
    int NumberOfServices() const { return int(m_services.size()); }
    // 1-based; "" outside 1 to NumberOfServices.
    QString ServiceLoginName(int index) const;
    QString ServiceDefaultText(int index) const;

    // Seconds a client may stay silent before it is dropped (0: never); it
    // applies to connections accepted afterwards and is announced to each
    // client at log-on.
    int MsgTimeout() const { return m_msgTimeoutSeconds; }
    void setMsgTimeout(int seconds) { m_msgTimeoutSeconds = qMax(seconds, 0); }

    // The address to listen on; all addresses unless set.
    void setListenAddress(const QHostAddress& address) { m_listenAddress = address; }
    bool IsListening() const;
    // Client connections open and not ending.
    int ClientCount() const;
    // Reply bytes of all connections not yet taken by their peers.
    qint64 UnsentBytes() const;

signals:
    void StatusMessage(const QString& text);
    void ClientConnectionChanged(const QString& loginName, bool connected, const QString& address,
                                 const QString& clientName);
    void ClientDisconnected(const QString& loginName);
    void TextReceived(const QString& loginName, const QString& text);
    void TextReceived2(const QString& loginName, const QString& text);

private:
    struct Service {
        QString loginName;
        QString password;
        QString defaultText;
    };

    void onNewConnections();
    void adopt(DabServerConnection* connection);
    void onEnded(DabServerConnection* connection, bool clean, bool wasLoggedOn);
    const Service* findService(const QString& loginName) const;
    bool serviceHasClient(const QString& loginName) const;

    QTcpServer* m_server;
    QHostAddress m_listenAddress = QHostAddress::Any;
    int m_port = 0;
    int m_msgTimeoutSeconds = kDefaultMsgTimeoutSeconds;
    QList<Service> m_services;
    QList<DabServerConnection*> m_connections;
    DabRefusalDelay m_refusalDelay;
};
