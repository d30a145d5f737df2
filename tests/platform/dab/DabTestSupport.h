#pragma once

#include "platform/dab/DabClientControl.h"
#include "platform/dab/DabServerControl.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QPointer>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <functional>

namespace DabTest {

constexpr int kTimeoutMs = 5000;
const QString kHost = QStringLiteral("127.0.0.1");

// The client's events by name, in the order raised.
class EventLog : public QObject {
public:
    explicit EventLog(DabClientControl& client) {
        const auto record = [this](const char* name) { return [this, name] { names << name; }; };
        connect(&client, &DabClientControl::Connected, this, record("Connected"));
        connect(&client, &DabClientControl::Connecting, this, record("Connecting"));
        connect(&client, &DabClientControl::LoggingOn, this, record("LoggingOn"));
        connect(&client, &DabClientControl::LoggedOn, this, record("LoggedOn"));
        connect(&client, &DabClientControl::LogOnFailed, this, record("LogOnFailed"));
        connect(&client, &DabClientControl::Closing, this, record("Closing"));
        connect(&client, &DabClientControl::Closed, this, record("Closed"));
        connect(&client, &DabClientControl::ConnectionLost, this, record("ConnectionLost"));
        connect(&client, &DabClientControl::ConnectFailed, this, record("ConnectFailed"));
        connect(&client, &DabClientControl::TextAccepted, this, record("TextAccepted"));
        connect(&client, &DabClientControl::Error, this, [this](int number, const QString&) {
            names << QStringLiteral("Error %1").arg(number);
        });
    }
    QStringList names;
};

// A caller that polls the state in a loop of its own, processing no events,
// as the DAB output does; gives up after `limitMs`.
inline int pollWithoutEvents(DabClientControl& client, const std::function<bool(int)>& done,
                             int limitMs) {
    QElapsedTimer waited;
    waited.start();
    int state = client.ConnectionState();
    while (!done(state) && waited.elapsed() < limitMs)
        state = client.ConnectionState();
    return state;
}

// A peer on 127.0.0.1 that takes one connection, keeps every byte it
// receives and answers each received line with what `answer` returns
// (nothing: it stays silent).
class ScriptedPeer : public QObject {
public:
    std::function<QByteArray(const QByteArray& line)> answer;
    QByteArray received;

    bool listen() {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            m_socket = m_server.nextPendingConnection();
            connect(m_socket, &QTcpSocket::readyRead, this, [this] { onReadyRead(); });
        });
        return m_server.listen(QHostAddress::LocalHost);
    }
    quint16 port() const { return m_server.serverPort(); }
    bool connected() const {
        return m_socket && m_socket->state() == QAbstractSocket::ConnectedState;
    }
    void send(const QByteArray& bytes) {
        if (m_socket)
            m_socket->write(bytes);
    }

private:
    void onReadyRead() {
        const QByteArray bytes = m_socket->readAll();
        received += bytes;
        m_pending += bytes;
        qsizetype end;
        while ((end = m_pending.indexOf('\n')) >= 0) {
            const QByteArray line = m_pending.left(end);
            m_pending.remove(0, end + 1);
            if (answer)
                m_socket->write(answer(line));
        }
    }

    QTcpServer m_server;
    QPointer<QTcpSocket> m_socket;
    QByteArray m_pending;
};

// The server control on a thread of its own, so that a test can block its
// own thread as the DAB output does while the server keeps answering.
class ServerThread {
public:
    ServerThread(const QString& service, const QString& password) {
        m_thread.start();
        m_context.moveToThread(&m_thread);
        run([&] {
            m_server = new DabServerControl;
            m_server->setListenAddress(QHostAddress::LocalHost);
            m_server->AddService(service, password, QString());
            m_server->Listen();
            m_port = m_server->Port();
        });
    }
    ~ServerThread() {
        run([this] { delete m_server; });
        m_thread.quit();
        m_thread.wait();
    }
    ServerThread(const ServerThread&) = delete;
    ServerThread& operator=(const ServerThread&) = delete;

    int port() const { return m_port; }
    // The server's signals reach `receiver`'s thread queued.
    DabServerControl* server() const { return m_server; }

private:
    void run(const std::function<void()>& job) {
        QMetaObject::invokeMethod(&m_context, job, Qt::BlockingQueuedConnection);
    }

    QThread m_thread;
    QObject m_context;
    DabServerControl* m_server = nullptr;
    int m_port = 0;
};

} // namespace DabTest
