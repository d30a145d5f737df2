#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QRandomGenerator>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

// A real HTTP server for tests: Debian's Python with http.server on
// 127.0.0.1, on a free port below 32768 (outputs keep their port in a signed
// 16-bit field), in a folder of the test's own. It
// records every request (request line, header lines as received, body) and
// answers each with the status code the test sets (200 unless told), or
// with a sequence of codes, one per request.
// stop() (or the destructor) always ends it.
//
// Tests that use it need Qt Network.
class HttpTestServer {
public:
    struct Request {
        QByteArray requestLine;
        QList<QByteArray> headerLines; // "Name: value", in the order received
        QByteArray body;

        // The value of the first header of that name (letter case ignored).
        QByteArray header(const QByteArray& name) const {
            for (const QByteArray& line : headerLines) {
                const qsizetype colon = line.indexOf(':');
                if (colon > 0 && line.left(colon).compare(name, Qt::CaseInsensitive) == 0)
                    return line.mid(colon + 1).trimmed();
            }
            return QByteArray();
        }
    };

    static constexpr int kProbeAttempts = 100;
    static constexpr int kProbeWaitMs = 50;

    explicit HttpTestServer(const QString& folder) : m_folder(folder) {}
    ~HttpTestServer() { stop(); }
    HttpTestServer(const HttpTestServer&) = delete;
    HttpTestServer& operator=(const HttpTestServer&) = delete;

    // Starts the server and waits (bounded) until it accepts connections.
    bool start() {
        QDir().mkpath(m_folder);
        QFile::remove(path("port"));
        QFile script(path("server.py"));
        if (!script.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            script.write(kScript) != qint64(qstrlen(kScript)))
            return false;
        script.close();
        setAnswerStatus(200);
        m_process.setProgram(QStringLiteral("/usr/bin/python3"));
        m_process.setArguments({path("server.py"), m_folder});
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start();
        if (!m_process.waitForStarted(5000))
            return false;
        return waitUntilAccepting();
    }

    void stop() {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.kill();
        m_process.waitForFinished(5000);
    }

    quint16 port() const { return m_port; }

    // The status code of the answers from now on.
    void setAnswerStatus(int code) { setAnswerStatuses({code}); }
    // The codes of the next answers, one per request; the last one stays.
    void setAnswerStatuses(const QList<int>& codes) {
        QByteArray text;
        for (int code : codes)
            text += QByteArray::number(code) + ' ';
        QFile file(path("status"));
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(text);
    }

    // Every request recorded so far, in order.
    QList<Request> requests() const {
        QList<Request> result;
        QFile file(path("requests.jsonl"));
        if (!file.open(QIODevice::ReadOnly))
            return result;
        const QList<QByteArray> lines = file.readAll().split('\n');
        for (const QByteArray& line : lines) {
            const QJsonObject entry = QJsonDocument::fromJson(line).object();
            if (entry.isEmpty())
                continue;
            Request request;
            request.requestLine = QByteArray::fromBase64(entry["line"].toString().toLatin1());
            for (const QJsonValue& header : entry["headers"].toArray())
                request.headerLines.append(QByteArray::fromBase64(header.toString().toLatin1()));
            request.body = QByteArray::fromBase64(entry["body"].toString().toLatin1());
            result.append(request);
        }
        return result;
    }

    void clearRequests() { QFile::remove(path("requests.jsonl")); }

    // From now on each answer goes out this many seconds after its request
    // came (0: at once). Requests are served each on its own thread, so a
    // second connection is taken while the first waits.
    void setAnswerDelaySeconds(double seconds) {
        QFile file(path("delay"));
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(QByteArray::number(seconds));
    }

    // Each request answered (or whose answer could not be written), with
    // the server's times of its arrival and of its answer, in the order the
    // answers went.
    struct Answer {
        QByteArray requestLine;
        double arrived = 0;
        double answered = 0;
        bool broken = false; // the client had gone when the answer was written
    };
    QList<Answer> answers() const {
        QList<Answer> result;
        QFile file(path("answers.jsonl"));
        if (!file.open(QIODevice::ReadOnly))
            return result;
        for (const QByteArray& line : file.readAll().split('\n')) {
            const QJsonObject entry = QJsonDocument::fromJson(line).object();
            if (entry.isEmpty())
                continue;
            result.append({QByteArray::fromBase64(entry["line"].toString().toLatin1()),
                           entry["arrived"].toDouble(), entry["answered"].toDouble(),
                           entry["broken"].toBool()});
        }
        return result;
    }

    // Listens on 127.0.0.1 at a free port below 32768; false when none was found.
    static bool ListenOnShortPort(QTcpServer& server) {
        for (int attempt = 0; attempt < 200; ++attempt) {
            const quint16 port = quint16(QRandomGenerator::global()->bounded(20000, 32768));
            if (server.listen(QHostAddress::LocalHost, port))
                return true;
        }
        return false;
    }

private:
    QString path(const char* name) const { return m_folder + QLatin1Char('/') + name; }

    bool waitUntilAccepting() {
        for (int i = 0; i < kProbeAttempts; ++i) {
            if (m_process.state() == QProcess::NotRunning)
                return false;
            QFile portFile(path("port"));
            if (portFile.open(QIODevice::ReadOnly)) {
                m_port = quint16(portFile.readAll().trimmed().toUInt());
                QTcpSocket probe;
                probe.connectToHost(QStringLiteral("127.0.0.1"), m_port);
                if (m_port != 0 && probe.waitForConnected(1000)) {
                    probe.abort();
                    return true;
                }
            }
            QThread::msleep(kProbeWaitMs);
        }
        return false;
    }

    // Records the request's raw head lines and body, then answers with the
    // code in the "status" file and an empty body. The port the system gave
    // is written to "port" (through a temporary name) once it listens.
    static constexpr const char* kScript = R"PY(
import base64, http.server, json, os, random, sys, threading, time

folder = sys.argv[1]
lock = threading.Lock()

def b64(data):
    return base64.b64encode(data).decode("ascii")

class Recorder(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"

    def handle_one_request(self):
        self.raw_requestline = self.rfile.readline(65537)
        if not self.raw_requestline:
            self.close_connection = True
            return
        headers = []
        while True:
            line = self.rfile.readline(65537)
            if line in (b"\r\n", b"\n", b""):
                break
            headers.append(line.rstrip(b"\r\n"))
        length = 0
        for line in headers:
            name, _, value = line.partition(b":")
            if name.strip().lower() == b"content-length":
                length = int(value.strip() or b"0")
        body = self.rfile.read(length) if length > 0 else b""
        arrived = time.time()
        entry = {"line": b64(self.raw_requestline.rstrip(b"\r\n")),
                 "headers": [b64(h) for h in headers], "body": b64(body)}
        with open(os.path.join(folder, "requests.jsonl"), "a") as log:
            log.write(json.dumps(entry) + "\n")
        with lock:
            path = os.path.join(folder, "status")
            with open(path) as status:
                codes = status.read().split() or ["200"]
            code = int(codes[0])
            if len(codes) > 1:
                with open(path, "w") as status:
                    status.write(" ".join(codes[1:]))
        try:
            with open(os.path.join(folder, "delay")) as delay:
                time.sleep(max(0.0, float(delay.read() or "0")))
        except (OSError, ValueError):
            pass
        self.request_version = "HTTP/1.0"
        self.requestline = ""
        broken = False
        try:
            self.send_response(code)
            self.send_header("Content-Length", "0")
            self.end_headers()
            self.wfile.flush()
        except OSError:
            broken = True
        answer = {"line": b64(self.raw_requestline.rstrip(b"\r\n")), "arrived": arrived,
                  "answered": time.time(), "broken": broken}
        with lock:
            with open(os.path.join(folder, "answers.jsonl"), "a") as log:
                log.write(json.dumps(answer) + "\n")
        self.close_connection = True

    def log_message(self, format, *args):
        pass

# Outputs keep their port in a signed 16-bit field: stay below 32768.
server = None
for attempt in range(200):
    try:
        server = http.server.ThreadingHTTPServer(
            ("127.0.0.1", random.randint(20000, 32767)), Recorder)
        break
    except OSError:
        continue
if server is None:
    sys.exit(1)
with open(os.path.join(folder, "port.tmp"), "w") as out:
    out.write(str(server.server_address[1]))
os.replace(os.path.join(folder, "port.tmp"), os.path.join(folder, "port"))
server.serve_forever()
)PY";

    QString m_folder;
    quint16 m_port = 0;
    QProcess m_process;
};
