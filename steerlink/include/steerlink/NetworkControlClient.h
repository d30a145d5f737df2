#pragma once

#include "steerlink/Enums.h"
#include "steerlink/Export.h"

#include <QObject>
#include <QString>
#include <QVariantMap>

#include <memory>

namespace steerlink {

// The connecting side of the network-control link: connects to a server,
// asks for control in one of three request modes, keeps trying as that mode
// says, passes the server's other lines to the host and sends the host's
// lines to the server.
//
// A client that keeps reconnecting waits between attempts: half a second at
// first, doubling up to 30 seconds, back to the start after a connection
// succeeds. While it waits it shows "Connecting..". Before each reconnect it
// raises ReconnectDue, so that a host can check the server first.
//
// The status strip (caption and status label) is kept here as display state;
// ClientStatusStrip in steerlink/windows shows it.
class STEERLINK_EXPORT NetworkControlClient : public QObject {
    Q_OBJECT
    Q_PROPERTY(steerlink::enNCCStatus Status READ Status WRITE setStatus)
    Q_PROPERTY(steerlink::enQNetworkRelMode ReleaseMode READ ReleaseMode)
    Q_PROPERTY(steerlink::enQNetworkReqMode RequestMode READ RequestMode)
    Q_PROPERTY(QString NetworkMaster READ NetworkMaster)
    Q_PROPERTY(QString NetworkMasterRemotePort READ NetworkMasterRemotePort)
    Q_PROPERTY(QString NetworkMasterIP READ NetworkMasterIP)
    Q_PROPERTY(QString EndMessageCharacter READ EndMessageCharacter WRITE setEndMessageCharacter)
    Q_PROPERTY(bool StripLineFeeds READ StripLineFeeds WRITE setStripLineFeeds)
    Q_PROPERTY(QString Caption READ Caption WRITE setCaption)

public:
    explicit NetworkControlClient(QObject* parent = nullptr);
    // Unloading disconnects (releasing control when held).
    ~NetworkControlClient() override;

    enNCCStatus Status() const;
    // Changes only the value.
    void setStatus(enNCCStatus status);
    enQNetworkRelMode ReleaseMode() const;
    enQNetworkReqMode RequestMode() const;
    // The server's name as given to connect (or its address); "" unless
    // the socket is open.
    QString NetworkMaster() const;
    QString NetworkMasterRemotePort() const;
    QString NetworkMasterIP() const;
    QString EndMessageCharacter() const;
    void setEndMessageCharacter(const QString& terminator);
    bool StripLineFeeds() const;
    void setStripLineFeeds(bool strip);
    QString Caption() const;
    void setCaption(const QString& caption);

    // Connects to the server and asks for control. Does nothing with an
    // empty address or port 0; an empty ConnectName logs on with the local
    // computer's host name.
    void ConnectToNetworkController(const QString& ComputerAddress, qint32 ComputerPort,
                                    enQNetworkReqMode NetworkRequestMode,
                                    enQNetworkRelMode NetworkReleaseMode,
                                    const QString& ConnectName);
    // Releases control when held, closes the connection and stops trying.
    void DisconnectFromNetworkController();
    // Closes the connection (keeps the wish to stay connected).
    void CloseNetConnection();
    // Sends a line to the server; dropped unless connected.
    void SendMessageToNetwork(const QString& message);
    // Makes the reconnect that the host held at ReconnectDue; nothing when
    // none is held.
    void Reconnect();

    // Stored properties, by name: EndMessageCharacter, Caption,
    // StripLineFeeds. A missing value takes the default.
    void ReadProperties(const QVariantMap& stored);
    QVariantMap WriteProperties() const;

    // The status strip.
    QString statusLabelText() const;
    StatusColour statusLabelColour() const;

signals:
    void ConnectingToNetworkMaster();
    // A reconnect (after an error or a close by the server, once its pause
    // has passed) is about to open the connection. A host that stops it
    // here (DisconnectFromNetworkController, CloseNetConnection) ends it; a
    // host that sets `hold` keeps it waiting, shown as "Connecting..", until
    // it calls Reconnect or stops it.
    void ReconnectDue(bool& hold);
    void ConnectedToNetworkMaster();
    void TakingNetworkControl();
    void NetworkControlTaken();
    // A polite request was refused by the named controller.
    void NetworkControlFail(const QString& RefusingComputer);
    void ReleasingNetworkControl();
    // Disconnected false: the server ended control; true: the connection
    // was closed.
    void NetworkControlEnded(bool Disconnected);
    void DisconnectedFromNetworkMaster();
    // Every received chunk, before it is processed.
    void RawNetworkMessage(const QString& message);
    // A received line the client does not handle itself.
    void Message(const QString& MessageText);
    void SendProgress(qint64 bytesSent, qint64 bytesRemaining);
    void SendComplete();
    // The status strip's texts or colour changed.
    void displayChanged();

private:
    struct Private;

    void setDisplay(const QString& text, StatusColour colour);
    bool socketOpen() const;
    void connectSocket();
    void enterConnecting();
    void openSocket();
    void reconnectLater();
    void onReconnectDue();
    bool reconnectStillDue() const;
    void requestControl();
    void sendLine(const QString& text);
    void onConnected();
    void onDataArrival();
    void handleLine(const QString& line);
    void onRefused(const QString& line, qsizetype wordLength);
    void onClosedByServer();
    void onSocketError(int number, const QString& description);
    void onSendProgress(qint64 bytesSent, qint64 bytesRemaining);
    void onSendComplete();

    std::unique_ptr<Private> d;
};

} // namespace steerlink
