#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QTcpSocket>

// Plays a misbehaving peer's part on a connection it took: sends `greeting`,
// if any, then answers each line received with the next of `replies`; once
// they are used up it reads on and never says anything again.
inline void PlayScript(QTcpSocket* socket, const QByteArray& greeting,
                       const QList<QByteArray>& replies) {
    auto* next = new qsizetype(0);
    QObject::connect(socket, &QObject::destroyed, [next] { delete next; });
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, next, replies] {
        while (socket->canReadLine()) {
            socket->readLine();
            if (*next < replies.size())
                socket->write(replies.at((*next)++) + "\r\n");
        }
    });
    if (!greeting.isEmpty())
        socket->write(greeting + "\r\n");
}
