/*
 * Accepts TCP connections and pairs each with an outgoing one to the target port, cross-connecting
 * the two sockets' signals so that bytes and the end of the connection cross over. It does so on
 * its thread's event loop, so nothing moves while that thread blocks.
 */
#pragma once

#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

// Stands for the network between two computers in tests that run both ends
// in one program: listens on 127.0.0.1 and carries every connection, both
// ways, to a port on 127.0.0.1.
class TcpRelay : public QObject {
public:
    explicit TcpRelay(quint16 target) : m_target(target) {
        connect(&m_server, &QTcpServer::newConnection, this, &TcpRelay::Carry);
    }

    // False when the port cannot be bound, for instance because it is taken.
    bool Listen(quint16 port) { return m_server.listen(QHostAddress::LocalHost, port); }

private:
    void Carry() {
        while (QTcpSocket* near = m_server.nextPendingConnection()) {
            // Both ends become children of the relay, which deletes them when it goes.
            near->setParent(this);
            auto* far = new QTcpSocket(this);
            // Either socket may be deleted before the other; the guarded pointers then read null
            // and the handlers do nothing.
            const QPointer<QTcpSocket> nearEnd(near);
            const QPointer<QTcpSocket> farEnd(far);
            const auto pass = [](const QPointer<QTcpSocket>& from, const QPointer<QTcpSocket>& to) {
                return [from, to] {
                    if (from && to)
                        to->write(from->readAll());
                };
            };
            const auto close = [](const QPointer<QTcpSocket>& other) {
                return [other] {
                    if (other)
                        other->disconnectFromHost();
                };
            };
            connect(near, &QTcpSocket::readyRead, far, pass(nearEnd, farEnd));
            connect(far, &QTcpSocket::readyRead, near, pass(farEnd, nearEnd));
            // Bytes still waiting in the near socket when the far end connects are sent on now,
            // since no further readyRead need come for them.
            connect(far, &QTcpSocket::connected, near, pass(nearEnd, farEnd));
            // disconnectFromHost sends what is still queued before it closes, so the last bytes
            // arrive.
            connect(near, &QTcpSocket::disconnected, far, close(farEnd));
            connect(far, &QTcpSocket::disconnected, near, close(nearEnd));
            far->connectToHost(QHostAddress::LocalHost, m_target);
        }
    }

    QTcpServer m_server;
    quint16 m_target;
};
