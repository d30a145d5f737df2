/*
 * Supplies the far ends that the tested programs talk to or draw on: free ports, a listener with a
 * full queue, a pseudo-terminal pair made by socat, an icecast2 server with a live source, and an
 * X display that can be photographed. The helper servers run as child processes, which their
 * owners kill on destruction. A peer is usable only after its Start returned true. Port numbers
 * are picked by trying them and are not reserved, so the code that needs one retries with another
 * when starting fails.
 */
#include "E2ePeers.h"

#include "PtyPair.h"

#include <QBuffer>
#include <QColor>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTcpServer>

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace e2e {

namespace {

// Runs a short helper program to its end (bounded); its standard output.
QByteArray
RunTool(const QString& program, const QStringList& arguments,
        const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) {
    QProcess tool;
    tool.setProcessEnvironment(environment);
    tool.start(program, arguments);
    // False also when the tool could not be started, so a missing program gives empty output just
    // as one that hangs does.
    if (!tool.waitForFinished(kWaitMs)) {
        tool.kill();
        tool.waitForFinished(kWaitMs);
        return QByteArray();
    }
    return tool.readAllStandardOutput();
}

// Kills and then waits, so that the child is reaped and the same QProcess can be started again, as
// the retry loop of IcecastServer::Start does. A process that never started is left alone.
void StopProcess(QProcess& process) {
    if (process.state() == QProcess::NotRunning)
        return;
    process.kill();
    process.waitForFinished(kWaitMs);
}

// One HTTP/1.0 GET on 127.0.0.1; the body, empty on failure.
QByteArray HttpGet(quint16 port, const QByteArray& target) {
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    if (!socket.waitForConnected(kWaitMs))
        return QByteArray();
    socket.write("GET " + target + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n");
    QByteArray reply;
    // The request is HTTP/1.0 without keep-alive, so the server marks the end of its reply by
    // closing the connection. Each poll reads before it looks at the state, so bytes that came
    // together with the close are kept.
    WaitUntil([&] {
        reply += socket.readAll();
        return socket.state() == QAbstractSocket::UnconnectedState;
    });
    reply += socket.readAll();
    const qsizetype body = reply.indexOf("\r\n\r\n");
    // Skips the four bytes of the blank line that ends the headers. Without that line the reply is
    // incomplete and counts as a failure; the status code is not looked at.
    return body < 0 ? QByteArray() : reply.mid(body + 4);
}

// The kernel expects port and address in network byte order, hence htons and htonl.
sockaddr_in LoopbackAddress(quint16 port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// Starts a connection attempt to 127.0.0.1:`port` and waits `ms` for it to
// come up; true when it did.
bool ConnectsWithin(quint16 port, int ms) {
    // Non-blocking, so that connect returns at once with EINPROGRESS and the poll below sets the
    // time limit. A blocking connect to a full queue would last as long as the kernel keeps
    // retrying.
    const int probe = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (probe < 0)
        return false;
    const sockaddr_in address = LoopbackAddress(port);
    bool connected =
        ::connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    if (!connected && errno == EINPROGRESS) {
        pollfd writable{probe, POLLOUT, 0};
        // A result of 0 means that nothing happened on the socket for the whole `ms`, which is
        // what FullBacklogListener::Start looks for.
        connected = ::poll(&writable, 1, ms) > 0;
    }
    ::close(probe);
    return connected;
}

} // namespace

// Returns a port from 20000 to 32699 that could be listened on a moment ago, or 0 after 200
// misses. The upper bound of bounded() is excluded, so even the following port, at most 32700,
// fits a signed 16-bit setting. Both probes close on return, so another program may take the port
// before the caller does; callers check for 0 and try again.
quint16 FreeShortPort() {
    for (int attempt = 0; attempt < 200; ++attempt) {
        const quint16 port = quint16(QRandomGenerator::global()->bounded(20000, 32700));
        QTcpServer probe;
        QTcpServer next;
        // The streaming server also takes the port after it.
        if (probe.listen(QHostAddress::Any, port) && next.listen(QHostAddress::Any, port + 1))
            return port;
    }
    return 0;
}

// Listens at once on the port found, which closes the gap left by FreeShortPort; when another
// program was faster, the next attempt draws a new port. The server listens on the loopback
// address only.
bool ListenOnFreeShortPort(QTcpServer& server) {
    for (int attempt = 0; attempt < 5; ++attempt) {
        const quint16 port = FreeShortPort();
        if (port != 0 && server.listen(QHostAddress::LocalHost, port))
            return true;
    }
    return false;
}

// FullBacklogListener.

FullBacklogListener::~FullBacklogListener() {
    Close();
}

// Accepts a port only after a further connection attempt has been seen to hang, because that is
// the behaviour the tests need. m_port is set on success alone; a failed attempt closes both
// sockets before the next one opens new ones.
bool FullBacklogListener::Start() {
    // A short look: an attempt that would be answered is answered at once.
    constexpr int kProbeMs = 300;
    for (int attempt = 0; attempt < 5; ++attempt) {
        const quint16 port = FreeShortPort();
        if (port != 0 && ListenOn(port) && !ConnectsWithin(port, kProbeMs)) {
            m_port = port;
            return true;
        }
        Close();
    }
    return false;
}

// On failure the descriptors opened so far stay in the members, so the caller has to call Close()
// before another attempt. The filler connects without an accept call, as the kernel completes the
// handshake itself, and its connection then keeps the queue occupied.
bool FullBacklogListener::ListenOn(quint16 port) {
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    m_filler = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listener < 0 || m_filler < 0)
        return false;
    const sockaddr_in address = LoopbackAddress(port);
    const auto* raw = reinterpret_cast<const sockaddr*>(&address);
    // With a backlog of 0 the queue holds one connection: the filler's.
    return ::bind(m_listener, raw, sizeof address) == 0 && ::listen(m_listener, 0) == 0 &&
           ::connect(m_filler, raw, sizeof address) == 0;
}

// May be called repeatedly: a closed descriptor becomes -1 and is skipped the next time. This lets
// both the retry loop and the destructor use it.
void FullBacklogListener::Close() {
    for (int* descriptor : {&m_filler, &m_listener}) {
        if (*descriptor >= 0)
            ::close(*descriptor);
        *descriptor = -1;
    }
    m_port = 0;
}

// SocatPty.

SocatPty::SocatPty(const QString& folder) : m_folder(folder) {}

SocatPty::~SocatPty() {
    if (m_farEnd >= 0)
        ::close(m_farEnd);
    StopProcess(m_process);
}

QString SocatPty::DevicePath() const {
    return m_folder + QStringLiteral("/ttyStation");
}

bool SocatPty::Start() {
    const QString farEnd = m_folder + QStringLiteral("/ttyEncoder");
    m_process.start(QStringLiteral("socat"), {QStringLiteral("pty,raw,echo=0,link=") + DevicePath(),
                                              QStringLiteral("pty,raw,echo=0,link=") + farEnd});
    if (!m_process.waitForStarted(kWaitMs))
        return false;
    // socat makes the links some time after it has started, so both must exist before the far end
    // can be opened.
    if (!WaitUntil([&] { return QFileInfo::exists(DevicePath()) && QFileInfo::exists(farEnd); }))
        return false;
    // O_NONBLOCK lets ReadAvailable stop when no bytes are waiting, and O_NOCTTY keeps the device
    // from becoming the test's controlling terminal.
    m_farEnd = ::open(QFile::encodeName(farEnd).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY);
    return m_farEnd >= 0;
}

QByteArray SocatPty::ReadAvailable() {
    QByteArray bytes;
    char block[512];
    ssize_t got = 0;
    // Reads blocks until the device has nothing more: 1200 waiting bytes can come as 512, 512 and
    // 176. The next read then returns -1 at once and ends the loop, as does an unopened far end
    // before any read.
    while (m_farEnd >= 0 && (got = ::read(m_farEnd, block, sizeof block)) > 0)
        bytes.append(block, got);
    return bytes;
}

// Collects into the caller's buffer, so text split over several reads is still found and bytes
// beyond the match are kept. What `received` already held counts too; clear it first to wait for a
// new occurrence.
bool SocatPty::ReadUntil(QByteArray& received, const QByteArray& bytes) {
    return WaitUntil([&] {
        received += ReadAvailable();
        return received.contains(bytes);
    });
}

// IcecastServer.

IcecastServer::IcecastServer() : m_folder(m_dir.path()) {}

IcecastServer::~IcecastServer() {
    // The source connection goes first, then the server it is attached to.
    m_source.abort();
    StopProcess(m_process);
}

// Each attempt draws a new port and writes a new configuration. A half-started server or source is
// taken down before the next round, since both members are reused.
bool IcecastServer::Start() {
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (StartServer() && ConnectSource())
            return true;
        m_source.abort();
        StopProcess(m_process);
    }
    return false;
}

bool IcecastServer::StartServer() {
    m_port = FreeShortPort();
    if (m_port == 0) {
        m_error = QStringLiteral("no free port");
        return false;
    }
    // icecast2 refuses to run as root unless it drops to another user, who
    // must be able to write its log folder.
    const bool root = ::geteuid() == 0;
    // 0x7777 sets read, write and execute for owner, user, group and others, so that the user
    // switched to below can create the logs in this folder.
    if (root)
        QFile::setPermissions(m_folder, QFileDevice::Permissions(0x7777));
    // The chained arg() calls fill the lowest marker still left, so their order has to follow the
    // numbers: password, port, log folder, then the user change, which is empty unless running as
    // root.
    const QString config = QStringLiteral(R"XML(<icecast>
  <limits><sources>2</sources><source-timeout>60</source-timeout></limits>
  <authentication>
    <source-password>%1</source-password>
    <admin-user>admin</admin-user><admin-password>e2e-admin-pw</admin-password>
  </authentication>
  <hostname>127.0.0.1</hostname>
  <location>test</location><admin>test@localhost</admin>
  <listen-socket>
    <port>%2</port><bind-address>127.0.0.1</bind-address>
    <shoutcast-mount>/stream</shoutcast-mount>
  </listen-socket>
  <paths>
    <basedir>/usr/share/icecast2</basedir>
    <logdir>%3</logdir>
    <webroot>/usr/share/icecast2/web</webroot>
    <adminroot>/usr/share/icecast2/admin</adminroot>
  </paths>
  <logging><errorlog>error.log</errorlog><accesslog>access.log</accesslog><loglevel>3</loglevel></logging>
  <security><chroot>0</chroot>%4</security>
</icecast>
)XML")
                               .arg(QLatin1String(kSourcePassword))
                               .arg(m_port)
                               .arg(m_folder)
                               .arg(root ? QStringLiteral("<changeowner><user>nobody</user>"
                                                          "<group>nogroup</group></changeowner>")
                                         : QString());
    const QString configPath = m_folder + QStringLiteral("/icecast.xml");
    if (!WriteFile(configPath, config.toUtf8()))
        return false;
    m_process.setStandardOutputFile(m_folder + QStringLiteral("/icecast.out"));
    m_process.setStandardErrorFile(m_folder + QStringLiteral("/icecast.out"));
    m_process.start(QStringLiteral("icecast2"), {QStringLiteral("-c"), configPath});
    if (!m_process.waitForStarted(kWaitMs))
        return false;
    const bool answering = WaitUntil(
        [&] {
            // Ends the wait early when the server gave up, for example over its configuration. The
            // wait then reports true as well, which is why the state is checked again afterwards.
            if (m_process.state() == QProcess::NotRunning)
                return true;
            QTcpSocket probe;
            probe.connectToHost(QStringLiteral("127.0.0.1"), m_port);
            return probe.waitForConnected(200);
        },
        kWaitMs);
    if (!answering || m_process.state() == QProcess::NotRunning) {
        m_error = QString::fromLocal8Bit(ReadFile(m_folder + QStringLiteral("/icecast.out")));
        return false;
    }
    return true;
}

bool IcecastServer::ConnectSource() {
    // A SHOUTcast-style source: password line on the port after the
    // server's, "OK2", then headers and a stream that keeps coming.
    m_source.connectToHost(QStringLiteral("127.0.0.1"), m_port + 1);
    if (!m_source.waitForConnected(kWaitMs))
        return false;
    m_source.write(QByteArray(kSourcePassword) + "\r\n");
    QByteArray answer;
    // Headers may follow only after the complete answer, which ends with a blank line. A refusal
    // starting with "invalid" ends the wait early, and the check for "OK2" then turns it into an
    // error.
    if (!WaitUntil([&] {
            answer += m_source.readAll();
            return answer.contains("\r\n\r\n") || answer.startsWith("invalid");
        }) ||
        !answer.startsWith("OK2")) {
        m_error = QStringLiteral("source refused: ") + QString::fromLatin1(answer);
        return false;
    }
    m_source.write("content-type: audio/mpeg\r\nicy-name: e2e\r\n\r\n");
    FeedSource();
    // The mount exists once the status page lists a source.
    return WaitUntil([&] {
        // Sends another frame on each poll, so the stream keeps flowing while the server sets up
        // the mount.
        FeedSource();
        return HttpGet(m_port, "/status-json.xsl").contains("\"source\"");
    });
}

void IcecastServer::FeedSource() {
    // A frame header and silence: enough for the server to keep the source.
    QByteArray frame("\xff\xfb\x90\x00", 4);
    frame.append(413, '\0');
    m_source.write(frame);
    m_source.waitForBytesWritten(1000);
}

// Feeds the source first so that the mount stays alive between calls. A missing reply, source or
// title gives an empty string, because absent JSON values convert to empty objects, so a test can
// poll this until the title it expects appears.
QString IcecastServer::Title() {
    FeedSource();
    const QJsonObject status =
        QJsonDocument::fromJson(HttpGet(m_port, "/status-json.xsl")).object();
    return status.value(QStringLiteral("icestats"))
        .toObject()
        .value(QStringLiteral("source"))
        .toObject()
        .value(QStringLiteral("title"))
        .toString();
}

// XDisplay.

XDisplay::~XDisplay() {
    StopProcess(m_process);
}

bool XDisplay::Start() {
    // Xvfb picks a free display number and writes it to the descriptor.
    m_process.start(QStringLiteral("Xvfb"),
                    {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                     QStringLiteral("0"), QStringLiteral("1024x768x24"),
                     QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    if (!m_process.waitForStarted(kWaitMs))
        return false;
    QByteArray number;
    // Descriptor 1 is Xvfb's standard output. The number may arrive in pieces, so only the newline
    // shows that it is complete; an exit without one is a failure.
    if (!WaitUntil([&] {
            number += m_process.readAllStandardOutput();
            return number.contains('\n') || m_process.state() == QProcess::NotRunning;
        }) ||
        !number.contains('\n'))
        return false;
    // Turns output such as "99" with its newline into the display name ":99".
    m_name = QLatin1Char(':') + QString::fromLatin1(number.trimmed());
    return true;
}

// Only valid after Start() has set the name. The tool finds the display through DISPLAY and writes
// the PNG to its standard output; when it yields nothing, the result is a null image.
QImage XDisplay::Screenshot() const {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), m_name);
    const QByteArray png = RunTool(
        QStringLiteral("import"),
        {QStringLiteral("-window"), QStringLiteral("root"), QStringLiteral("png:-")}, environment);
    return QImage::fromData(png, "PNG");
}

QString XDisplay::WindowNames() const {
    return QString::fromUtf8(
        RunTool(QStringLiteral("xwininfo"), {QStringLiteral("-display"), m_name,
                                             QStringLiteral("-root"), QStringLiteral("-tree")}));
}

bool LumacastOnItsDisplay::Start(Station& station, const QByteArray& servicesIni) {
    if (!WriteFile(station.Path("services.ini"), servicesIni))
        return false;
    for (int attempt = 0; attempt < 3; ++attempt) {
        // Replacing the old program first kills it before the display it draws on is taken away.
        // Each attempt gets a new pair.
        program = std::make_unique<Program>();
        display = std::make_unique<XDisplay>();
        if (display->Start() &&
            program->Start(LumacastPath(), {}, station.installation.Environment(display->Name()),
                           station.Path("lumacast.out")) &&
            WaitUntil([&] {
                // An early exit ends the wait too, so the check after it tells a window that
                // appeared from a program that died.
                return !program->IsRunning() || display->WindowNames().contains("DAB Server");
            }) &&
            program->IsRunning())
            return true;
    }
    return false;
}

int LumacastTextPixels(const QImage& picture) {
    int count = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QColor colour = picture.pixelColor(x, y);
            // Counts strongly green pixels: (0, 255, 0) counts, while white (255, 255, 255) fails
            // on red and blue. The margins let slightly blended edges of the text count too. A
            // null image has no rows and gives 0.
            if (colour.green() > 200 && colour.red() < 80 && colour.blue() < 80)
                ++count;
        }
    }
    return count;
}

// Joins the files matching the wildcard `names`, subfolders included, without a separator. The
// iterator promises no order, so look for content within one file and not for an order across
// files.
QByteArray SendLogs(const QString& folder, const QString& names) {
    QByteArray all;
    QDirIterator files(folder, {names}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext())
        all += ReadFile(files.next());
    return all;
}

bool SeedTwoSerialPorts(Installation& installation, const PtyPair& pty, const PtyPair& before) {
    if (!pty.isOpen() || !before.isOpen())
        return false;
    // COM3 leads to `pty` and COM4 to `before`; serial outputs have to use these numbers.
    installation.SeedSerialPort(3, pty.slavePath());
    installation.SeedSerialPort(4, before.slavePath());
    return true;
}

bool LineHeld(const PtyPair& pty) {
    pollfd device{pty.slave(), POLLOUT, 0};
    // With a timeout of 0, poll returns 0 when the device cannot take output right now, which
    // means the line is held. A writable device gives 1, and an error also reads as not held.
    return ::poll(&device, 1, 0) == 0;
}

} // namespace e2e
