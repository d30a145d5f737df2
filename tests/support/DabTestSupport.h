#pragma once

#include "platform/dab/DabClientControl.h"
#include "platform/dab/DabServerControl.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QMutex>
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
// own thread as the DAB output does while the server keeps answering. The
// texts it receives and the clients it loses are kept for the test to read.
class ServerThread {
public:
    ServerThread(const QString& service, const QString& password,
                 int msgTimeoutSeconds = DabServerControl::kDefaultMsgTimeoutSeconds)
        : m_service(service), m_password(password), m_msgTimeoutSeconds(msgTimeoutSeconds) {
        m_thread.start();
        m_context.moveToThread(&m_thread);
        start();
    }
    ~ServerThread() {
        stop();
        m_thread.quit();
        m_thread.wait();
    }
    ServerThread(const ServerThread&) = delete;
    ServerThread& operator=(const ServerThread&) = delete;

    int port() const { return m_port; }
    // The server's signals reach `receiver`'s thread queued.
    DabServerControl* server() const { return m_server; }

    // The server goes away, its clients with it.
    void stop() {
        run([this] {
            delete m_server;
            m_server = nullptr;
        });
    }
    // A new server on the port of the first one (0: any free port).
    void start() {
        run([this] {
            m_server = new DabServerControl;
            m_server->setListenAddress(QHostAddress::LocalHost);
            m_server->setPort(m_port);
            m_server->setMsgTimeout(m_msgTimeoutSeconds);
            m_server->AddService(m_service, m_password, QString());
            QObject::connect(m_server, &DabServerControl::TextReceived, m_server,
                             [this](const QString&, const QString& text) {
                                 const QMutexLocker lock(&m_mutex);
                                 m_texts << text;
                             });
            QObject::connect(m_server, &DabServerControl::ClientDisconnected, m_server,
                             [this](const QString&) {
                                 const QMutexLocker lock(&m_mutex);
                                 ++m_clientsLost;
                             });
            m_server->Listen();
            m_port = m_server->Port();
        });
    }

    // The DLS texts received so far, line breaks as sent.
    QStringList texts() const {
        const QMutexLocker lock(&m_mutex);
        return m_texts;
    }
    // Logged-on clients that went away without goodbye.
    int clientsLost() const {
        const QMutexLocker lock(&m_mutex);
        return m_clientsLost;
    }

private:
    void run(const std::function<void()>& job) {
        QMetaObject::invokeMethod(&m_context, job, Qt::BlockingQueuedConnection);
    }

    QString m_service;
    QString m_password;
    int m_msgTimeoutSeconds;
    QThread m_thread;
    QObject m_context;
    DabServerControl* m_server = nullptr;
    int m_port = 0;
    mutable QMutex m_mutex;
    QStringList m_texts;
    int m_clientsLost = 0;
};

} // namespace DabTest
