#pragma once

#include "PeerScript.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

// A peer on 127.0.0.1 that is dead first and comes back later on the same
// port, served by this thread's event loop. While dead, every connection
// gets the greeting, if any, and one line of the script per line received;
// after that it stays silent (no greeting and no script: it accepts and
// never answers). After revive(), each new connection is relayed byte for
// byte to a live server on 127.0.0.1; connections taken while dead stay
// silent.
class RevivingPeer {
public:
    explicit RevivingPeer(QByteArray greeting = {}, QList<QByteArray> replies = {})
        : m_greeting(std::move(greeting)), m_replies(std::move(replies)) {
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] { accept(); });
    }

    bool listen(quint16 port) { return m_server.listen(QHostAddress::LocalHost, port); }
    quint16 port() const { return m_server.serverPort(); }

    // From now on new connections go to the live server on `livePort`.
    void revive(quint16 livePort) { m_livePort = livePort; }

    // Connections taken while dead, and how many of them are still open.
    int deadConnections() const { return m_deadConnections; }
    int deadConnectionsOpen() const { return m_deadOpen; }

private:
    void accept() {
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            if (m_livePort != 0)
                relay(socket);
            else
                playDead(socket);
        }
    }

    void playDead(QTcpSocket* socket) {
        ++m_deadConnections;
        ++m_deadOpen;
        QObject::connect(socket, &QObject::destroyed, &m_server, [this] { --m_deadOpen; });
        PlayScript(socket, m_greeting, m_replies);
    }

    // Bytes from the client wait in its socket until the live side is
    // connected; a close on either side closes the other.
    void relay(QTcpSocket* client) {
        auto* live = new QTcpSocket(client);
        const QPointer<QTcpSocket> liveSide(live);
        const auto forward = [](QTcpSocket* from, QTcpSocket* to) {
            if (to->state() == QAbstractSocket::ConnectedState)
                to->write(from->readAll());
        };
        QObject::connect(live, &QTcpSocket::connected, client, [=] { forward(client, live); });
        QObject::connect(client, &QTcpSocket::readyRead, live, [=] { forward(client, live); });
        QObject::connect(live, &QTcpSocket::readyRead, client, [=] { forward(live, client); });
        QObject::connect(live, &QTcpSocket::disconnected, client, [=] {
            forward(live, client);
            client->disconnectFromHost();
        });
        QObject::connect(client, &QTcpSocket::disconnected, live, [=] {
            if (liveSide)
                liveSide->disconnectFromHost();
        });
        live->connectToHost(QHostAddress::LocalHost, m_livePort);
    }

    QTcpServer m_server;
    QByteArray m_greeting;
    QList<QByteArray> m_replies;
    quint16 m_livePort = 0;
    int m_deadConnections = 0;
    int m_deadOpen = 0;
};
