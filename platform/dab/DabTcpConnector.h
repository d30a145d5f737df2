#pragma once

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>

class QHostInfo;
class QSocketNotifier;

// Makes one outgoing TCP connection and hands over the connected descriptor.
// Unlike the socket classes' own connecting, it can be driven both by the
// event loop and by a caller that polls without one (takeInReady()), and it
// never waits. Addresses are tried in the order the lookup
// gives them. A host name is looked up through the event loop only; an
// address given as such needs no lookup.
class DabTcpConnector : public QObject {
    Q_OBJECT

public:
    explicit DabTcpConnector(QObject* parent = nullptr);
    ~DabTcpConnector() override;

    void start(const QString& host, quint16 port);
    // Takes in the attempt's outcome if it is there, without the event loop
    // and without waiting.
    void takeInReady();
    // Gives up quietly.
    void cancel();

signals:
    // The receiver owns the descriptor.
    void connected(qintptr descriptor);
    // socketError is a QAbstractSocket::SocketError.
    void failed(int socketError, const QString& description);

private:
    void onLookedUp(const QHostInfo& info);
    void tryNextAddress();
    void onWritable();
    void closeDescriptor();

    QList<QHostAddress> m_addresses;
    quint16 m_port = 0;
    int m_descriptor = -1;
    QSocketNotifier* m_notifier = nullptr;
    int m_lookupId = -1;
    int m_lastErrno = 0;
};
