#include "platform/serial/SerialPortControl.h"

#include "platform/serial/SerialCommEvents.h"
#include "platform/serial/SerialLineSettings.h"
#include "platform/serial/SerialPortPaths.h"

#include <QFileInfo>
#include <QHash>
#include <QPointer>
#include <QSerialPort>
#include <QTimer>

#include <algorithm>

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>

namespace {

// Counts the control's own calls in progress, so that events found during
// one are held until the call has returned to the event loop.
class CallScope {
public:
    explicit CallScope(int& depth) : m_depth(depth) { ++m_depth; }
    ~CallScope() { --m_depth; }
    CallScope(const CallScope&) = delete;
    CallScope& operator=(const CallScope&) = delete;

private:
    int& m_depth;
};

bool validHandshaking(int mode) {
    return mode >= SerialPortControl::HandshakeNone && mode <= SerialPortControl::RtsCtsXonXoff;
}

QSerialPort::FlowControl flowControlFor(int mode) {
    switch (mode) {
    case SerialPortControl::XonXoff:
        return QSerialPort::SoftwareControl;
    case SerialPortControl::RtsCts:
    case SerialPortControl::RtsCtsXonXoff:
        return QSerialPort::HardwareControl;
    default:
        return QSerialPort::NoFlowControl;
    }
}

// Bytes the device driver still holds for sending.
int driverOutQueue(QSerialPort* port) {
    int queued = 0;
    if (port->handle() < 0 || ::ioctl(port->handle(), TIOCOUTQ, &queued) != 0)
        return 0;
    return qMax(queued, 0);
}

// The serial layer takes a device that cannot take bytes right now for a
// failed one, so bytes are only pushed when the device is ready for them.
bool readyForBytes(QSerialPort* port) {
    pollfd device{port->handle(), POLLOUT, 0};
    return port->handle() >= 0 && ::poll(&device, 1, 0) > 0;
}

QString deviceKey(const QString& path) {
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? path : canonical;
}

} // namespace

SerialPortControl::SerialPortControl(QObject* parent)
    : QObject(parent), m_port(new QSerialPort(this)), m_leftWatch(new QTimer(this)),
      m_owedByDevice(std::make_shared<SerialLineRecord>()) {
    m_leftWatch->setSingleShot(true);
    connect(m_port, &QSerialPort::readyRead, this, &SerialPortControl::onReadyRead);
    connect(m_port, &QSerialPort::errorOccurred, this, &SerialPortControl::onPortError);
    connect(m_port, &QSerialPort::bytesWritten, this, &SerialPortControl::BytesWritten);
    // Looked at from the event loop: bytesWritten comes from inside the
    // serial layer's own write, which must not be entered again.
    connect(m_port, &QSerialPort::bytesWritten, m_leftWatch, [this] { m_leftWatch->start(0); });
    connect(m_leftWatch, &QTimer::timeout, this, &SerialPortControl::lookAtLeaving);
}

SerialPortControl::~SerialPortControl() {
    close();
}

bool SerialPortControl::setCommPort(int portNumber) {
    if (PortOpen())
        return fail(ErrPortAlreadyOpen, QStringLiteral("Port already open"));
    if (portNumber < 1)
        return fail(ErrInvalidPortNumber, QStringLiteral("Invalid port number"));
    m_commPort = portNumber;
    return true;
}

QString SerialPortControl::DevicePath() const {
    return SerialPortPaths::devicePath(m_commPort);
}

bool SerialPortControl::setSettings(const QString& text) {
    CallScope scope(m_callDepth);
    m_settings = text;
    if (!SerialLineSettings::parse(text))
        return fail(ErrInvalidPropertyValue, QStringLiteral("Invalid property value"));
    return !PortOpen() || applyLineSettings();
}

bool SerialPortControl::setHandshaking(int mode) {
    CallScope scope(m_callDepth);
    m_handshaking = mode;
    if (!validHandshaking(mode))
        return fail(ErrInvalidPropertyValue, QStringLiteral("Invalid property value"));
    return !PortOpen() || applyLineSettings();
}

bool SerialPortControl::PortOpen() const {
    return m_port->isOpen();
}

bool SerialPortControl::setPortOpen(bool open) {
    CallScope scope(m_callDepth);
    if (!open) {
        close();
        return true;
    }
    if (PortOpen())
        return fail(ErrPortAlreadyOpen, QStringLiteral("Port already open"));
    return this->open();
}

bool SerialPortControl::open() {
    if (m_commPort < 1)
        return fail(ErrInvalidPortNumber, QStringLiteral("Invalid port number"));
    if (!SerialLineSettings::parse(m_settings) || !validHandshaking(m_handshaking))
        return fail(ErrInvalidPropertyValue, QStringLiteral("Invalid property value"));

    const QString path = DevicePath();
    m_port->setPortName(path);
    if (!m_port->open(QIODevice::ReadWrite)) {
        const QString reason = QStringLiteral(" (%1: %2)").arg(path, m_port->errorString());
        if (m_port->error() == QSerialPort::PermissionError)
            return fail(ErrAccessDenied,
                        QStringLiteral("Access to the device was denied") + reason);
        return fail(ErrDeviceNotAvailable, QStringLiteral("The device is not available") + reason);
    }
    m_device = deviceKey(path);
    m_owedLineEnd = m_owedByDevice->Take(m_device);
    m_queued.clear();
    m_queuedTotal = 0;
    m_leftAtClose = 0;
    m_leftSeen = 0;
    ++m_opening;
    m_port->setReadBufferSize(kInBufferSize);
    if (!applyLineSettings()) {
        close();
        return false;
    }
    return true;
}

// Bytes still queued are dropped, ours and the device driver's, before the
// descriptor closes: a close never waits for a held line to drain, and
// nothing of them reaches the far end once the line is let go. The far
// end's line stands where the bytes that left put it.
void SerialPortControl::close() {
    if (!m_port->isOpen() || m_closing)
        return;
    m_closing = true;
    const qint64 waiting = m_port->bytesToWrite() + driverOutQueue(m_port);
    if (waiting > 0)
        m_owedLineEnd = owedWith(waiting);
    // A device that is gone refuses the flush; its error is no news here.
    m_port->clear(QSerialPort::Output);
    m_port->close();
    m_closing = false;
    m_leftAtClose = m_queuedTotal - waiting;
    m_leftWatch->stop();
    m_owedByDevice->Owe(m_device, m_owedLineEnd);
    m_owedLineEnd.clear();
    m_textOpen = false;
    m_textLineEnd.clear();
    m_textTail.clear();
    m_queued.clear();
    emit LeftChanged();
}

qint64 SerialPortControl::LeftCount() {
    if (!PortOpen())
        return m_leftAtClose;
    const int waiting = OutBufferCount();
    return PortOpen() ? m_queuedTotal - waiting : m_leftAtClose;
}

void SerialPortControl::watchLeaving() {
    if (m_leftWatch->isActive() || !PortOpen())
        return;
    const int waiting = OutBufferCount();
    if (waiting <= 0 || !PortOpen())
        return;
    m_leftLookMs = LineTimeMs(waiting);
    m_leftWatch->start(m_leftLookMs);
}

void SerialPortControl::lookAtLeaving() {
    if (!PortOpen())
        return;
    const int waiting = OutBufferCount();
    if (!PortOpen())
        return; // lost while pushing: the close has told
    const qint64 left = m_queuedTotal - waiting;
    const bool moved = left != m_leftSeen;
    m_leftSeen = left;
    m_leftLookMs = moved ? LineTimeMs(waiting) : std::min(2 * m_leftLookMs, kLeftLookCapMs);
    if (waiting > 0)
        m_leftWatch->start(m_leftLookMs);
    else
        m_leftWatch->stop();
    if (moved)
        emit LeftChanged();
}

bool SerialPortControl::applyLineSettings() {
    const auto line = SerialLineSettings::parse(m_settings);
    const bool applied = line && m_port->setBaudRate(line->baudRate) &&
                         m_port->setParity(line->parity) && m_port->setDataBits(line->dataBits) &&
                         m_port->setStopBits(line->stopBits) &&
                         m_port->setFlowControl(flowControlFor(m_handshaking));
    if (!applied)
        return fail(ErrCannotSetSettings, QStringLiteral("Could not set the port settings (%1: %2)")
                                              .arg(m_port->portName(), m_port->errorString()));
    return m_handshaking != RtsCtsXonXoff || applyXonXoffToo();
}

// The serial layer sets RTS/CTS; XON/XOFF is added in the line discipline.
bool SerialPortControl::applyXonXoffToo() {
    termios settings{};
    const int fd = m_port->handle();
    if (::tcgetattr(fd, &settings) == 0) {
        settings.c_iflag |= IXON | IXOFF;
        if (::tcsetattr(fd, TCSANOW, &settings) == 0)
            return true;
    }
    return fail(ErrCannotSetSettings,
                QStringLiteral("Could not set the port settings (%1: XON/XOFF with RTS/CTS)")
                    .arg(m_port->portName()));
}

bool SerialPortControl::Output(const QByteArray& bytes) {
    CallScope scope(m_callDepth);
    if (!PortOpen())
        return fail(ErrPortNotOpen, QStringLiteral("Operation valid only when the port is open"));
    const int waiting = OutBufferCount();
    if (waiting + bytes.size() > m_outBufferSize) {
        raiseCommEvent(SerialCommEvents::TransmitFull);
        return fail(ErrTransmitFull, SerialCommEvents::errorText(SerialCommEvents::TransmitFull));
    }
    if (m_port->write(bytes) != bytes.size()) {
        const QString reason = m_port->errorString();
        return fail(
            ErrWriteFailed,
            QStringLiteral("Error writing to the device (%1: %2)").arg(m_port->portName(), reason));
    }
    forgetLeft(waiting);
    noteQueued(bytes);
    pushOut();
    watchLeaving();
    return PortOpen(); // false when the port was lost while pushing the bytes out
}

// Keeps the bytes queued with the text they belong to. While a text is open,
// the line stays owed its end until the bytes queued last end with it.
void SerialPortControl::noteQueued(const QByteArray& bytes) {
    const bool entryFits =
        !m_queued.empty() && m_queued.back().text == m_textOpen && !m_queued.back().whole;
    if (!entryFits) {
        m_queued.push_back({.start = m_queuedTotal,
                            .lineEnd = m_textOpen ? m_textLineEnd : QByteArray(),
                            .owedBefore = m_owedLineEnd,
                            .text = m_textOpen});
    }
    QueuedText& queued = m_queued.back();
    queued.size += bytes.size();
    m_queuedTotal += bytes.size();
    if (!m_textOpen)
        return;
    queued.bytes += bytes;
    const qsizetype kept = m_textLineEnd.size();
    m_textTail = bytes.size() >= kept ? bytes.right(kept) : (m_textTail + bytes).right(kept);
    m_owedLineEnd = m_textTail == m_textLineEnd ? QByteArray() : m_textLineEnd;
}

// Forgets what has left for certain; the last entry stays, as the text
// still being queued may be.
void SerialPortControl::forgetLeft(int waiting) {
    const qint64 left = m_queuedTotal - waiting;
    while (m_queued.size() > 1 && m_queued.front().start + m_queued.front().size <= left)
        m_queued.pop_front();
}

QByteArray SerialPortControl::owedWith(qint64 waiting) const {
    const qint64 left = m_queuedTotal - waiting;
    for (auto queued = m_queued.rbegin(); queued != m_queued.rend(); ++queued) {
        if (queued->start < left)
            return queued->OwedAfter(left - queued->start);
    }
    // Nothing queued since the port opened has left.
    return m_queued.empty() ? m_owedLineEnd : m_queued.front().owedBefore;
}

QByteArray SerialPortControl::QueuedText::OwedAfter(qint64 left) const {
    if (!text)
        return owedBefore;
    // The text's own bytes follow the line end owed before it.
    const qint64 ahead = owedBefore.size();
    if (left < ahead)
        return owedBefore;
    if (left == ahead || (left == size && whole))
        return QByteArray();
    return bytes.left(left).endsWith(lineEnd) ? QByteArray() : lineEnd;
}

QByteArray SerialPortControl::BeginText(const QByteArray& lineEnd) {
    m_textOpen = true;
    m_textLineEnd = lineEnd;
    m_textTail.clear();
    // A text begun before that queued nothing leaves nothing to judge by.
    if (!m_queued.empty() && m_queued.back().text && m_queued.back().size == 0)
        m_queued.pop_back();
    if (PortOpen())
        m_queued.push_back({.start = m_queuedTotal,
                            .lineEnd = lineEnd,
                            .owedBefore = m_owedLineEnd,
                            .text = true});
    return m_owedLineEnd;
}

void SerialPortControl::UseLineRecord(std::shared_ptr<SerialLineRecord> record) {
    if (record)
        m_owedByDevice = std::move(record);
}

void SerialPortControl::EndText() {
    if (m_textOpen && !m_queued.empty() && m_queued.back().text)
        m_queued.back().whole = true;
    m_textOpen = false;
    m_owedLineEnd.clear();
}

void SerialLineRecord::Owe(const QString& device, const QByteArray& lineEnd) {
    if (lineEnd.isEmpty())
        m_owed.remove(device);
    else
        m_owed.insert(device, lineEnd);
}

void SerialPortControl::pushOut() {
    if (m_port->bytesToWrite() > 0 && readyForBytes(m_port))
        m_port->flush();
}

int SerialPortControl::OutBufferCount() {
    CallScope scope(m_callDepth);
    if (!PortOpen())
        return 0;
    pushOut();
    if (!PortOpen())
        return 0;
    return int(m_port->bytesToWrite()) + driverOutQueue(m_port);
}

int SerialPortControl::LineTimeMs(int bytes) const {
    // About ten bits a character on the line (start, eight data, stop).
    const qint64 baud = std::max<qint64>(m_port->baudRate(), 1);
    const qint64 ms = (qint64(std::max(bytes, 0)) * 10 * 1000 + baud - 1) / baud;
    return int(std::clamp<qint64>(ms, 1, 60000));
}

int SerialPortControl::InBufferCount() const {
    return PortOpen() ? int(m_port->bytesAvailable()) : 0;
}

QByteArray SerialPortControl::Input() {
    return PortOpen() ? m_port->readAll() : QByteArray();
}

bool SerialPortControl::fail(int number, const QString& description) {
    m_errorNumber = number;
    m_errorDescription = description;
    return false;
}

void SerialPortControl::onReadyRead() {
    raiseCommEvent(SerialCommEvents::Receive);
}

void SerialPortControl::onPortError() {
    const QSerialPort::SerialPortError error = m_port->error();
    const bool lost = error == QSerialPort::ResourceError || error == QSerialPort::ReadError ||
                      error == QSerialPort::WriteError;
    if (!lost || !PortOpen() || m_closing)
        return;
    const QString description =
        QStringLiteral("The port was lost (%1: %2)").arg(m_port->portName(), m_port->errorString());
    close();
    fail(ErrPortLost, description);
    raiseCommEvent(SerialCommEvents::PortLost);
}

void SerialPortControl::raiseCommEvent(int code) {
    if (m_callDepth == 0 && m_pendingEvents.isEmpty()) {
        m_commEvent = code;
        emit OnComm();
        return;
    }
    if (m_pendingEvents.isEmpty())
        QMetaObject::invokeMethod(this, &SerialPortControl::deliverPendingEvents,
                                  Qt::QueuedConnection);
    m_pendingEvents.append(code);
}

void SerialPortControl::deliverPendingEvents() {
    const QPointer<SerialPortControl> self(this);
    while (self && !m_pendingEvents.isEmpty()) {
        m_commEvent = m_pendingEvents.takeFirst();
        emit OnComm();
    }
}
