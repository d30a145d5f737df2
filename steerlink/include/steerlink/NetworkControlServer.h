#pragma once

#include "steerlink/Enums.h"
#include "steerlink/Export.h"

#include <QObject>
#include <QString>
#include <QVariantMap>

#include <memory>

namespace steerlink {

// The server side of the network-control link: listens on one TCP port,
// holds up to five client connections, grants control of the host to one of
// them at a time, answers the protocol's queries and hands the controller's
// other lines to the host.
//
// The status strip (caption, status label, Listen/Deafen and Boot buttons) is
// kept here as display state; ServerStatusStrip in steerlink/windows shows it.
class STEERLINK_EXPORT NetworkControlServer : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool StripLineFeeds READ StripLineFeeds WRITE setStripLineFeeds)
    Q_PROPERTY(QString Caption READ Caption WRITE setCaption)
    Q_PROPERTY(QString EndMessageCharacter READ EndMessageCharacter WRITE setEndMessageCharacter)
    Q_PROPERTY(int ListenPort READ ListenPort WRITE setListenPort)
    Q_PROPERTY(QString NetworkController READ NetworkController)
    Q_PROPERTY(QString NetworkControllerIP READ NetworkControllerIP)
    Q_PROPERTY(steerlink::enQNetworkRelMode NetworkControllerMode READ NetworkControllerMode)
    Q_PROPERTY(bool ShowBootButton READ ShowBootButton WRITE setShowBootButton)
    Q_PROPERTY(bool ShowListenButton READ ShowListenButton WRITE setShowListenButton)
    Q_PROPERTY(steerlink::enNCSStatus Status READ Status)

public:
    static constexpr int kConnectionSlots = 5;
    // The longest line (in characters, one byte each on the wire) that a
    // connection may send; a longer one closes that connection. A playout's
    // whole current-items list with notes is one line of some 70 KB.
    static constexpr qsizetype kMaxLineLength = 4 * 1024 * 1024;

    explicit NetworkControlServer(QObject* parent = nullptr);
    // Unloading: stops listening, tells a controller "NET_CONTROL_END" and
    // closes every connection.
    ~NetworkControlServer() override;

    bool StripLineFeeds() const;
    void setStripLineFeeds(bool strip);
    QString Caption() const;
    void setCaption(const QString& caption);
    QString EndMessageCharacter() const;
    void setEndMessageCharacter(const QString& terminator);
    // A new value is ignored while listening.
    int ListenPort() const;
    void setListenPort(int port);
    QString NetworkController() const;
    QString NetworkControllerIP() const;
    enQNetworkRelMode NetworkControllerMode() const;
    bool ShowBootButton() const;
    void setShowBootButton(bool show);
    bool ShowListenButton() const;
    void setShowListenButton(bool show);
    enNCSStatus Status() const;

    // Stops listening; open connections and the controller stay.
    void EndListen();
    // Listens on PortNumber (stored as ListenPort). A failure is shown in a
    // message box. False when not listening afterwards; a number outside the
    // TCP port range fails without a message box.
    bool Listen(qint32 PortNumber);
    // Sends a line to the controller, when one is connected.
    void SendActiveNetworkController(const QString& message);
    // Closes every connection; a controller loses control without being told.
    void TerminateConnections();

    // Stored properties, by name: EndMessageCharacter, Caption, ListenPort,
    // StripLineFeeds. A missing value takes the default.
    void ReadProperties(const QVariantMap& stored);
    QVariantMap WriteProperties() const;

    // The status strip.
    QString statusLabelText() const;
    StatusColour statusLabelColour() const;
    QString listenButtonCaption() const;
    void clickListenButton();
    void clickBootButton();

    // Bytes the server holds for its connections: unfinished received text,
    // received bytes not yet read and replies not yet sent.
    qint64 bufferedBytes() const;

signals:
    void NetworkControlGranted(const QString& ControllerName, const QString& ControllerIP);
    // The refused requester's name and address.
    void NetworkControlDenied(const QString& ControllerName, const QString& ControllerIP);
    void NetworkControlEnded(const QString& PreviousControllerName,
                             const QString& PreviousControllerIP);
    // Every received chunk of every connection, before it is processed.
    void RawNetworkMessage(const QString& message);
    // A line from the controller that is no protocol command.
    void MessageFromController(const QString& message);
    void SendProgress(qint64 bytesSent, qint64 bytesRemaining);
    void SendComplete();
    // Raised with the built-in text before a help or status reply; a handler
    // may replace the text.
    void GetHelpMessageText(QString& HelpText);
    void GetStatusMessageText(QString& StatusText);
    // The status strip's texts, colour or button visibility changed.
    void displayChanged();

private:
    struct Private;

    void refreshStatusDisplay();
    void onConnectionRequest(int requestID);
    void pump(int slot);
    void pumpNextTurn(int slot);
    bool readChunk(int slot);
    void handleLine(int slot, const QString& line);
    void logon(int slot, const QString& line, qsizetype wordLength);
    void logoff(int slot);
    void sendToConnection(int slot, const QString& text);
    void endConnection(int slot);
    void onConnectionError(int number, const QString& description);
    void onSendProgress(int slot, qint64 bytesSent, qint64 bytesRemaining);
    void onSendComplete(int slot);
    bool hasController() const;

    std::unique_ptr<Private> d;
};

} // namespace steerlink
