#pragma once

#include "E2eHarness.h"

#include <QByteArray>
#include <QImage>
#include <QProcess>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <memory>

class PtyPair;

// Peers of the end-to-end suite that tests/support does not already offer
// (that folder has the FTP and HTTP servers): a pseudo-terminal pair made by
// socat, a streaming server (icecast2) with a SHOUTcast-style source, and an
// X display for lumacast. Each starts on free ports or names of its own and
// is stopped when its object goes.
namespace e2e {

// Two linked pseudo-terminals: the program opens DevicePath(), the test
// reads what arrives at the far end.
class SocatPty {
public:
    explicit SocatPty(const QString& folder);
    ~SocatPty();
    bool Start();
    QString DevicePath() const;
    // Bytes that arrived at the far end since the last call.
    QByteArray ReadAvailable();
    // Adds what arrives to `received` until it holds `bytes`; false when it
    // did not within the wait's bound.
    bool ReadUntil(QByteArray& received, const QByteArray& bytes);

private:
    QString m_folder;
    QProcess m_process;
    int m_farEnd = -1;
};

// icecast2 on 127.0.0.1 with a configuration of the test's own, and one
// SHOUTcast-style source connected (its port + 1) that keeps streaming.
class IcecastServer {
public:
    static constexpr const char* kSourcePassword = "e2e-source-pw";

    IcecastServer();
    ~IcecastServer();
    bool Start();
    quint16 Port() const { return m_port; }
    // The title of the stream as the status page shows it ("" when none).
    QString Title();
    QString Error() const { return m_error; }

private:
    bool StartServer();
    bool ConnectSource();
    void FeedSource();

    // Its own folder outside the installation root: as root the server runs
    // as another user, who must reach its log folder.
    QTemporaryDir m_dir;
    QString m_folder;
    QProcess m_process;
    QTcpSocket m_source;
    quint16 m_port = 0;
    QString m_error;
};

// A virtual X display of its own (Xvfb), for a program whose window the
// test looks at.
class XDisplay {
public:
    XDisplay() = default;
    ~XDisplay();
    bool Start();
    // ":<n>".
    QString Name() const { return m_name; }
    // A picture of the whole screen; null when it could not be taken.
    QImage Screenshot() const;
    // The names of every window on the display.
    QString WindowNames() const;

private:
    QProcess m_process;
    QString m_name;
};

// Lumacast on an X display of its own, its services as `servicesIni` (the
// text of services.ini, written into the station's folder) says. A display
// that went away as lumacast came up (parallel runs) is started again, a
// few times at most; its output goes to lumacast.out there.
class LumacastOnItsDisplay {
public:
    bool Start(Station& station, const QByteArray& servicesIni);

    // The program goes before its display.
    std::unique_ptr<XDisplay> display;
    std::unique_ptr<Program> program;
};

// The pixels of a picture in the colour Lumacast draws its text with (pure
// green; its edges blend into the black of the text area).
int LumacastTextPixels(const QImage& picture);

// A host that drops connection attempts, as a stream host does whose
// machine has hung: a socket listening on 127.0.0.1 whose queue of
// connections is full (backlog 0 and one connection of its own that nobody
// accepts), so the kernel answers no further attempt and a client's connect
// runs into its time limit. Needs no privileges.
class FullBacklogListener {
public:
    FullBacklogListener() = default;
    ~FullBacklogListener();
    FullBacklogListener(const FullBacklogListener&) = delete;
    FullBacklogListener& operator=(const FullBacklogListener&) = delete;

    // Listens on a free port below 32768 and fills the queue; false when no
    // port was taken or a connection attempt still got through.
    bool Start();
    quint16 Port() const { return m_port; }

private:
    bool ListenOn(quint16 port);
    void Close();

    int m_listener = -1;
    int m_filler = -1;
    quint16 m_port = 0;
};

// A free TCP port below 32768 on 127.0.0.1 (ports of some outputs are
// 16-bit signed numbers); 0 when none was found.
quint16 FreeShortPort();
// Makes `server` listen on 127.0.0.1 at such a port; false when none was
// taken in a few tries.
bool ListenOnFreeShortPort(QTcpServer& server);

// Everything the send logs under `folder` whose names match `names` hold.
QByteArray SendLogs(const QString& folder, const QString& names = QStringLiteral("*.log"));
// Whether the far end of `pty` has stopped the line (XOFF) for the program.
bool LineHeld(const PtyPair& pty);
// Seeds port 3 (the Serial output a case looks at) and port 4 (the one put
// before it) as the two pseudo-terminals; false when either did not open.
bool SeedTwoSerialPorts(Installation& installation, const PtyPair& pty, const PtyPair& before);

} // namespace e2e
