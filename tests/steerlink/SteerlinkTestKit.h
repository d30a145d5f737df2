#pragma once

// Peers and recorders shared by the steerlink tests. Everything talks over
// 127.0.0.1 and every wait has a limit.

#include "steerlink/NetworkControlClient.h"
#include "steerlink/NetworkControlServer.h"

#include <QHostAddress>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

namespace testkit {

constexpr int kWaitMs = 10000;

inline const QString kLocalHost = QStringLiteral("127.0.0.1");

// A port nobody listens on right now.
inline quint16 freePort() {
    QTcpServer probe;
    if (!probe.listen(QHostAddress::Any))
        return 0;
    return probe.serverPort();
}

// Starts the server listening on a free port; 0 when that failed.
inline quint16 listen(steerlink::NetworkControlServer& server) {
    for (int attempt = 0; attempt < 5; ++attempt) {
        const quint16 port = freePort();
        if (port != 0 && server.Listen(port))
            return port;
    }
    return 0;
}

// A plain TCP peer, as a person at a terminal program would be: it sends
// bytes and collects everything it receives.
class RawClient {
public:
    RawClient() {
        QObject::connect(&socket, &QIODevice::readyRead, &socket, [this] {
            if (reading)
                received += socket.readAll();
        });
        QObject::connect(&socket, &QAbstractSocket::connected, &socket,
                         [this] { connected = true; });
        QObject::connect(&socket, &QAbstractSocket::disconnected, &socket,
                         [this] { closedByPeer = !closingOurselves; });
    }

    // True once connected (the server may have closed it again already).
    bool connectTo(quint16 port) {
        socket.connectToHost(QHostAddress::LocalHost, port);
        return QTest::qWaitFor([this] { return connected; }, kWaitMs);
    }
    void send(const QByteArray& bytes) { socket.write(bytes); }
    void close() {
        closingOurselves = true;
        socket.disconnectFromHost();
    }
    // Waits until at least `size` bytes have arrived.
    bool waitForBytes(qsizetype size) {
        return QTest::qWaitFor([this, size] { return received.size() >= size; }, kWaitMs);
    }
    // Waits for exactly `expected` to arrive and takes it; false (with what
    // arrived left in `received`) when it did not.
    bool expect(const QByteArray& expected) {
        if (!waitForBytes(expected.size()) || received != expected)
            return false;
        received.clear();
        return true;
    }
    bool waitForPeerClose() {
        return QTest::qWaitFor([this] { return closedByPeer; }, kWaitMs);
    }

    // Starts or stops taking what arrives (a peer that does not read).
    void setReading(bool on) {
        reading = on;
        if (on)
            received += socket.readAll();
    }

    QTcpSocket socket;
    QByteArray received;
    bool connected = false;
    bool closedByPeer = false;
    bool reading = true;

private:
    bool closingOurselves = false;
};

// The events of a server control, in order, as readable lines.
inline void recordEvents(steerlink::NetworkControlServer& server, QStringList& log) {
    using steerlink::NetworkControlServer;
    const auto pair = [](const char* event, const QString& a, const QString& b) {
        return QStringLiteral("%1(%2,%3)").arg(QLatin1String(event), a, b);
    };
    QObject::connect(&server, &NetworkControlServer::NetworkControlGranted, &server,
                     [&log, pair](const QString& name, const QString& ip) {
                         log << pair("NetworkControlGranted", name, ip);
                     });
    QObject::connect(&server, &NetworkControlServer::NetworkControlDenied, &server,
                     [&log, pair](const QString& name, const QString& ip) {
                         log << pair("NetworkControlDenied", name, ip);
                     });
    QObject::connect(&server, &NetworkControlServer::NetworkControlEnded, &server,
                     [&log, pair](const QString& name, const QString& ip) {
                         log << pair("NetworkControlEnded", name, ip);
                     });
    QObject::connect(&server, &NetworkControlServer::MessageFromController, &server,
                     [&log](const QString& text) {
                         log << QStringLiteral("MessageFromController(%1)").arg(text);
                     });
}

// The events of a client control, in order, as readable lines.
inline void recordEvents(steerlink::NetworkControlClient& client, QStringList& log) {
    using steerlink::NetworkControlClient;
    const auto plain = [&log, &client](void (NetworkControlClient::*signal)(), const char* name) {
        QObject::connect(&client, signal, &client, [&log, name] { log << QLatin1String(name); });
    };
    plain(&NetworkControlClient::ConnectingToNetworkMaster, "ConnectingToNetworkMaster");
    plain(&NetworkControlClient::ConnectedToNetworkMaster, "ConnectedToNetworkMaster");
    plain(&NetworkControlClient::TakingNetworkControl, "TakingNetworkControl");
    plain(&NetworkControlClient::NetworkControlTaken, "NetworkControlTaken");
    plain(&NetworkControlClient::ReleasingNetworkControl, "ReleasingNetworkControl");
    plain(&NetworkControlClient::DisconnectedFromNetworkMaster, "DisconnectedFromNetworkMaster");
    QObject::connect(&client, &NetworkControlClient::NetworkControlFail, &client,
                     [&log](const QString& refusing) {
                         log << QStringLiteral("NetworkControlFail(%1)").arg(refusing);
                     });
    QObject::connect(
        &client, &NetworkControlClient::NetworkControlEnded, &client, [&log](bool disconnected) {
            log << QStringLiteral("NetworkControlEnded(%1)").arg(disconnected ? "true" : "false");
        });
    QObject::connect(&client, &NetworkControlClient::Message, &client, [&log](const QString& text) {
        log << QStringLiteral("Message(%1)").arg(text);
    });
}

} // namespace testkit
