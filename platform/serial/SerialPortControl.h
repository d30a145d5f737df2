#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <deque>
#include <memory>

class QSerialPort;
class QTimer;

// The line ends owed to devices whose port was closed with a line left open,
// by canonical device path. Controls that share one record (the program's
// service windows share one) continue each other's lines on a device.
class SerialLineRecord {
public:
    // The line end owed to `device`, forgotten here ("" when none).
    QByteArray Take(const QString& device) { return m_owed.take(device); }
    // `device` is owed `lineEnd` ("" forgets it).
    void Owe(const QString& device, const QByteArray& lineEnd);

private:
    QHash<QString, QByteArray> m_owed;
};

// The serial-port control: one port, opened by number, with its line
// settings as a text ("9600,n,8,1") and a handshaking mode. Events are
// reported as OnComm with the event's number in CommEvent (SerialCommEvents).
//
// Port numbers map to device paths through the settings (SerialPortPaths).
//
// Handshaking: 0 none, 1 XON/XOFF, 2 RTS/CTS, 3 RTS/CTS and XON/XOFF. The
// serial layer underneath offers one flow control at a time, so mode 3 opens
// with RTS/CTS and then also switches on XON/XOFF in the line discipline.
//
// Error numbers (ErrorNumber(), after a call that returned false):
//   380  Invalid property value (Settings or Handshaking)
//   1010 Transmit Buffer Full (Output would overrun OutBufferSize)
//   8002 Invalid port number          8005 Port already open
//   8010 The device is not available  8011 Access to the device was denied
//   8015 Could not set the port settings
//   8018 Operation valid only when the port is open
//   8020 Error writing to the device  8022 The port was lost
// ErrorDescription() gives the text, with the device and the system's reason
// where there is one.
//
// Calls never wait: Output queues the bytes and pushes as many as the device
// takes at once; OutBufferCount pushes again before it counts, so a caller
// that polls it in a blocking loop (no events processed) sees it drain.
// Events that arise inside a call (a lost port found while writing) are
// raised once control is back in the event loop, never in the middle of the
// caller's own code.
//
// Texts and their lines: a sender marks each text with BeginText, giving
// the line end that closes its line, and with EndText once all of it was
// queued. A text that stops inside a line (its send cut short, or bytes of
// it dropped as the port closed or was lost) leaves the far end a line
// without its end; the next BeginText on the same device gives that line
// end, to go out ahead of the next text, whichever sender opens the device
// next through this control or one that shares its record of lines. A close
// judges by the bytes that left: a text none of which left owes nothing of
// its own.
class SerialPortControl : public QObject {
    Q_OBJECT
    Q_PROPERTY(int CommPort READ CommPort WRITE setCommPort)
    Q_PROPERTY(QString Settings READ Settings WRITE setSettings)
    Q_PROPERTY(int Handshaking READ Handshaking WRITE setHandshaking)
    Q_PROPERTY(bool PortOpen READ PortOpen WRITE setPortOpen)
    Q_PROPERTY(int CommEvent READ CommEvent)

public:
    enum HandshakingMode { HandshakeNone = 0, XonXoff = 1, RtsCts = 2, RtsCtsXonXoff = 3 };

    enum ErrorNumber {
        ErrInvalidPropertyValue = 380,
        ErrTransmitFull = 1010,
        ErrInvalidPortNumber = 8002,
        ErrPortAlreadyOpen = 8005,
        ErrDeviceNotAvailable = 8010,
        ErrAccessDenied = 8011,
        ErrCannotSetSettings = 8015,
        ErrPortNotOpen = 8018,
        ErrWriteFailed = 8020,
        ErrPortLost = 8022,
    };

    static constexpr int kDefaultOutBufferSize = 16 * 1024;
    static constexpr int kInBufferSize = 64 * 1024;
    static constexpr int kLeftLookCapMs = 1000;

    explicit SerialPortControl(QObject* parent = nullptr);
    ~SerialPortControl() override;

    int CommPort() const { return m_commPort; }
    // False (8002) for a number below 1, false (8005) while the port is open.
    bool setCommPort(int portNumber);
    // The device path the current CommPort maps to.
    QString DevicePath() const;

    QString Settings() const { return m_settings; }
    // Stores the text; false (380) when it is not valid, and opening then
    // fails until a valid text is set. On an open port a valid text applies
    // at once.
    bool setSettings(const QString& text);

    int Handshaking() const { return m_handshaking; }
    // Same rules as setSettings, for the numbers 0 to 3.
    bool setHandshaking(int mode);

    bool PortOpen() const;
    // Opens or closes the port. Opening an open port fails (8005); closing a
    // closed one does nothing. Closing drops the bytes not yet sent at once,
    // ours and the device driver's, so that it never waits for a line held
    // by flow control to drain.
    bool setPortOpen(bool open);

    // Which opening of the port the counts below belong to: one more at
    // every open.
    quint64 Opening() const { return m_opening; }
    // Bytes queued since the port last opened (kept after its close).
    qint64 QueuedCount() const { return m_queuedTotal; }
    // Of those, the bytes that have left the port; once it is closed, those
    // that had left as it closed (the rest were dropped).
    qint64 LeftCount();

    // Queues bytes for sending; false when the port is closed (8018), the
    // bytes would take the waiting bytes above OutBufferSize (1010, nothing
    // queued, event 1010 raised) or the device refused them.
    bool Output(const QByteArray& bytes);
    // Bytes not yet out of the port: ours and the device driver's.
    int OutBufferCount();
    int OutBufferSize() const { return m_outBufferSize; }
    // How long `bytes` take to leave the port at its line speed (at least
    // 1 ms): the device driver tells of no drained queue, so a wait for it
    // looks again after that time.
    int LineTimeMs(int bytes) const;
    void setOutBufferSize(int bytes) { m_outBufferSize = bytes; }

    // Begins a text whose line ends with `lineEnd`; gives the line end a
    // text before it left owing on this device ("" when none), which the
    // caller sends ahead of the text. It stays owed until bytes of the text
    // are queued.
    QByteArray BeginText(const QByteArray& lineEnd);
    // The text begun last was queued whole: whatever it ended with, it
    // leaves no line owed unless its bytes are dropped at a close.
    void EndText();
    // From now on this control keeps its record of the lines left open on
    // each device together with `other` (the controls one window lends).
    void ShareLinesWith(const SerialPortControl& other) { UseLineRecord(other.m_owedByDevice); }
    // From now on this control keeps the lines left open in `record`.
    void UseLineRecord(std::shared_ptr<SerialLineRecord> record);
    const std::shared_ptr<SerialLineRecord>& LineRecord() const { return m_owedByDevice; }

    // Received bytes waiting; Input takes all of them.
    int InBufferCount() const;
    QByteArray Input();

    // The number of the event being reported (valid in an OnComm handler).
    int CommEvent() const { return m_commEvent; }

    int ErrorNumber() const { return m_errorNumber; }
    QString ErrorDescription() const { return m_errorDescription; }

signals:
    void OnComm();
    // Bytes went from our buffer to the device (for waits on OutBufferCount).
    void BytesWritten();
    // LeftCount may have grown, or the port has closed. While bytes wait,
    // the device driver's queue is looked at again after their line time,
    // half as often each time it stood still (held by flow control), down
    // to once every kLeftLookCapMs.
    void LeftChanged();

private:
    // Bytes queued since the port opened, as far as some may not have left:
    // one text (from its BeginText) or bytes queued outside any text.
    struct QueuedText {
        qint64 start = 0;      // its first byte's place in what was queued
        qint64 size = 0;       // bytes of it queued
        QByteArray bytes;      // the same bytes, of a text only
        QByteArray lineEnd;    // the line end of a text; "" outside a text
        QByteArray owedBefore; // the line end owed as it began
        bool whole = false;    // EndText: it was queued whole
        bool text = false;     // queued between BeginText and EndText
        // The line end owed once the first `left` bytes of it have left.
        QByteArray OwedAfter(qint64 left) const;
    };

    bool fail(int number, const QString& description);
    bool open();
    // Closes the port, keeping for its device the line a text left open.
    void close();
    void noteQueued(const QByteArray& bytes);
    // Forgets the texts whose bytes have all left, `waiting` bytes being
    // still on their way.
    void forgetLeft(int waiting);
    // The line end owed when the bytes queued but the last `waiting` have
    // left and those are dropped.
    QByteArray owedWith(qint64 waiting) const;
    bool applyLineSettings();
    bool applyXonXoffToo();
    void pushOut();
    // Looks after the bytes still waiting until they have left or the port
    // closes, telling LeftChanged as they leave.
    void watchLeaving();
    void lookAtLeaving();
    void onReadyRead();
    void onPortError();
    void raiseCommEvent(int code);
    void deliverPendingEvents();

    QSerialPort* m_port;
    int m_commPort = 1;
    QString m_settings = QStringLiteral("9600,n,8,1");
    int m_handshaking = HandshakeNone;
    int m_outBufferSize = kDefaultOutBufferSize;
    int m_commEvent = 0;
    int m_errorNumber = 0;
    QString m_errorDescription;
    int m_callDepth = 0;
    bool m_closing = false;
    QList<int> m_pendingEvents;
    // The device the port is open on (its canonical path).
    QString m_device;
    // The text being sent: its line end and the last bytes of it queued.
    bool m_textOpen = false;
    QByteArray m_textLineEnd;
    QByteArray m_textTail;
    // The line end owed to the far end ("" when its line is ended).
    QByteArray m_owedLineEnd;
    // What was queued since the port opened and may not have left yet.
    std::deque<QueuedText> m_queued;
    qint64 m_queuedTotal = 0;
    quint64 m_opening = 0;
    qint64 m_leftAtClose = 0;
    // The watch on the bytes waiting: the count of them that had left at
    // the last look, and the time to the next.
    QTimer* m_leftWatch;
    qint64 m_leftSeen = 0;
    int m_leftLookMs = 1;
    std::shared_ptr<SerialLineRecord> m_owedByDevice;
};
