#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

// A misbehaving peer on 127.0.0.1 and a free port, served by this thread's
// event loop (so it answers only while the code under test lets events run):
// on every connection it sends its greeting, if any, then answers each line
// it receives with the next line of its script; once the script is used up
// it reads on and never says anything again. With no greeting and no script
// it accepts and stays silent.
class ScriptedPeer {
public:
    explicit ScriptedPeer(QByteArray greeting = {}, QList<QByteArray> replies = {})
        : m_greeting(std::move(greeting)), m_replies(std::move(replies)) {
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] { accept(); });
    }

    bool start() { return m_server.listen(QHostAddress::LocalHost, 0); }
    // Each reply goes out this long after the line it answers (0: at once).
    void setReplyDelayMs(int ms) { m_replyDelayMs = ms; }
    quint16 port() const { return m_server.serverPort(); }
    // Connections accepted so far.
    int connections() const { return m_connections; }
    // Every line received, on all connections, in order.
    QList<QByteArray> received() const { return m_received; }

private:
    void accept() {
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            ++m_connections;
            auto* script = new qsizetype(0);
            QObject::connect(socket, &QObject::destroyed, [script] { delete script; });
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, script] {
                while (socket->canReadLine()) {
                    m_received.append(socket->readLine().trimmed());
                    if (*script >= m_replies.size())
                        continue;
                    const QByteArray reply = m_replies.at((*script)++) + "\r\n";
                    if (m_replyDelayMs > 0)
                        QTimer::singleShot(m_replyDelayMs, socket,
                                           [socket, reply] { socket->write(reply); });
                    else
                        socket->write(reply);
                }
            });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            if (!m_greeting.isEmpty())
                socket->write(m_greeting + "\r\n");
        }
    }

    QTcpServer m_server;
    QByteArray m_greeting;
    QList<QByteArray> m_replies;
    QList<QByteArray> m_received;
    int m_connections = 0;
    int m_replyDelayMs = 0;
};
