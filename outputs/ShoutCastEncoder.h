#pragma once

#include "outputs/EncoderBackend.h"

#include <QByteArray>
#include <QPointer>
#include <QString>

#include <functional>

class SocketControl;

// Where a ShoutCast output sends its titles.
struct ShoutCastServer {
    QString name;
    qint32 port = 0;
    QString password;
};

// The ShoutCast kind: each script command's value becomes the server's
// current song title through one HTTP request to its administration page, on
// the socket control the output holds. The server's status line decides
// success; the request opens and closes its own connection.
class ShoutCastEncoder final : public EncoderBackend {
public:
    using ServerSource = std::function<ShoutCastServer()>;

    // socket is the output's own member, looked at on every request (and
    // after every wait of one); server gives the output's settings at the
    // moment of sending. Both belong to the output, which outlives the
    // back-end.
    ShoutCastEncoder(const QPointer<SocketControl>& socket, ServerSource server)
        : m_socket(socket), m_server(std::move(server)) {}

    bool Start(qint32& status) override;
    qint32 ReadStatus(qint32 stored) override;
    QCoro::Task<std::optional<qint32>> SendScript(QString type, QString value) override;
    bool SendsInAnyStatus() const override { return true; }
    bool FoundSilent() const override { return m_silent; }

    // The metadata request for a title. The password and the title are
    // percent-encoded whole (windows-1252 bytes), so no character of theirs
    // can end the request line or add a parameter.
    static QByteArray BuildRequest(const ShoutCastServer& server, const QString& title);

private:
    const QPointer<SocketControl>& m_socket;
    ServerSource m_server;
    bool m_silent = false;
};
