#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>

// A small HTTP CONNECT proxy for tests: /usr/bin/python3 on 127.0.0.1 and a
// free port, tunnelling every connection it is asked for and logging each
// request line to a file. stop() (or the destructor) always ends it.
class ConnectProxy {
public:
    explicit ConnectProxy(const QString& folder)
        : m_script(QDir(folder).filePath(QStringLiteral("proxy.py"))),
          m_log(QDir(folder).filePath(QStringLiteral("proxy.log"))) {}
    ~ConnectProxy() { stop(); }
    ConnectProxy(const ConnectProxy&) = delete;
    ConnectProxy& operator=(const ConnectProxy&) = delete;

    // Starts the proxy and waits (bounded) for the port it listens on.
    bool start() {
        QFile script(m_script);
        if (!script.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            script.write(kScript) != qint64(sizeof(kScript) - 1))
            return false;
        script.close();
        m_process.start(QStringLiteral("/usr/bin/python3"), {m_script, m_log});
        if (!m_process.waitForStarted(5000) || !m_process.waitForReadyRead(5000)) {
            stop();
            return false;
        }
        m_port = quint16(m_process.readLine().trimmed().toUInt());
        return m_port != 0;
    }

    void stop() {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.kill();
        m_process.waitForFinished(5000);
    }

    quint16 port() const { return m_port; }

    // The request lines received so far ("CONNECT host:port HTTP/1.1"), one a line.
    QByteArray requests() const {
        QFile log(m_log);
        return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
    }

private:
    static constexpr char kScript[] = R"PY(
import socket, sys, threading
log = sys.argv[1]
def pipe(a, b):
    try:
        while True:
            d = a.recv(65536)
            if not d:
                break
            b.sendall(d)
    except OSError:
        pass
    finally:
        try:
            b.shutdown(socket.SHUT_WR)
        except OSError:
            pass
def handle(c):
    head = b''
    while b'\r\n\r\n' not in head:
        d = c.recv(4096)
        if not d:
            c.close()
            return
        head += d
    head, rest = head.split(b'\r\n\r\n', 1)
    line = head.split(b'\r\n')[0].decode('latin-1')
    with open(log, 'a') as f:
        f.write(line + '\n')
    method, target = line.split(' ')[:2]
    if method != 'CONNECT':
        c.sendall(b'HTTP/1.1 405 Not Allowed\r\n\r\n')
        c.close()
        return
    host, port = target.rsplit(':', 1)
    u = socket.create_connection((host, int(port)), timeout=5)
    u.settimeout(None)
    c.sendall(b'HTTP/1.1 200 Connection established\r\n\r\n')
    if rest:
        u.sendall(rest)
    threading.Thread(target=pipe, args=(u, c), daemon=True).start()
    pipe(c, u)
s = socket.socket()
s.bind(('127.0.0.1', 0))
s.listen(16)
print(s.getsockname()[1], flush=True)
while True:
    c, _ = s.accept()
    threading.Thread(target=handle, args=(c,), daemon=True).start()
)PY";

    QString m_script;
    QString m_log;
    QProcess m_process;
    quint16 m_port = 0;
};
