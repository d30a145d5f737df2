#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

// A real FTP server for tests: Debian's pyftpdlib on 127.0.0.1 and a free
// port, serving one folder to one user with write access, logging every
// command to a file. stop() (or the destructor) always ends it.
//
// By default it renames over an existing file, as most servers do; with
// setRefusesRenameOverExisting(true) it refuses that (550), as some servers
// do, through a small handler of its own. With setUploadBytesPerSecond(n)
// it takes uploads at about n bytes a second, as a server on a slow line.
//
// Tests that use it need Qt Network.
class FtpTestServer {
public:
    static constexpr int kStartAttempts = 3;
    static constexpr int kProbeAttempts = 100;
    static constexpr int kProbeWaitMs = 100;

    FtpTestServer(const QString& rootFolder, const QString& logFile, QString user = "znt",
                  QString password = "s3cret-pw")
        : m_root(rootFolder), m_logFile(logFile), m_user(std::move(user)),
          m_password(std::move(password)) {}
    ~FtpTestServer() { stop(); }

    void setRefusesRenameOverExisting(bool refuses) { m_refusesRenameOver = refuses; }
    void setUploadBytesPerSecond(int bytes) { m_uploadBytesPerSecond = bytes; }

    // Starts the server and waits (bounded) until it answers; false when it
    // never did.
    bool start() {
        QDir().mkpath(m_root);
        for (int attempt = 0; attempt < kStartAttempts; ++attempt) {
            m_port = FreePort();
            if (m_port != 0 && startOnPort())
                return true;
        }
        return false;
    }

    // Ends the server and starts it again on the same port, as a server
    // that was down for a while comes back; false when it did not answer.
    bool restart() {
        stop();
        for (int attempt = 0; attempt < kStartAttempts; ++attempt) {
            if (startOnPort())
                return true;
        }
        return false;
    }

    void stop() {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.kill();
        m_process.waitForFinished(5000);
    }

    quint16 port() const { return m_port; }
    QString user() const { return m_user; }
    QString password() const { return m_password; }
    QString root() const { return m_root; }

    QString log() const {
        QFile file(m_logFile);
        if (!file.open(QIODevice::ReadOnly))
            return QString();
        return QString::fromUtf8(file.readAll());
    }
    // Control connections the server has accepted so far.
    int sessionsOpened() const { return log().count(QStringLiteral("FTP session opened")); }
    // The commands the server received, in order ("PASS ******" masked by the server).
    QStringList commands() const {
        static const QRegularExpression received(QStringLiteral("\\] <- (.*)$"),
                                                 QRegularExpression::MultilineOption);
        QStringList result;
        auto it = received.globalMatch(log());
        while (it.hasNext())
            result.append(it.next().captured(1));
        return result;
    }

    // A port on 127.0.0.1 that nothing listens on (at the moment of asking).
    static quint16 FreePort() {
        QTcpServer probe;
        if (!probe.listen(QHostAddress::LocalHost, 0))
            return 0;
        const quint16 port = probe.serverPort();
        probe.close();
        return port;
    }

private:
    // pyftpdlib as "-m pyftpdlib -w -D" runs it, with a handler whose RNTO
    // refuses a name that exists.
    static constexpr char kRefusingServer[] = R"PY(
import logging, os, sys
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.log import config_logging
from pyftpdlib.servers import FTPServer
port, root, user, password = sys.argv[1:5]
class NoRenameOverHandler(FTPHandler):
    def ftp_RNTO(self, path):
        if self._rnfr and os.path.exists(path):
            self._rnfr = None
            self.respond("550 Will not rename over an existing file.")
            return
        return FTPHandler.ftp_RNTO(self, path)
config_logging(level=logging.DEBUG)
authorizer = DummyAuthorizer()
authorizer.add_user(user, password, root, perm="elradfmwMT")
NoRenameOverHandler.authorizer = authorizer
FTPServer(("127.0.0.1", int(port)), NoRenameOverHandler).serve_forever()
)PY";

    // pyftpdlib as "-m pyftpdlib -w -D" runs it, taking uploads at a limited
    // rate.
    static constexpr char kThrottledServer[] = R"PY(
import logging, sys
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler, ThrottledDTPHandler
from pyftpdlib.log import config_logging
from pyftpdlib.servers import FTPServer
port, root, user, password, rate = sys.argv[1:6]
class SlowUploads(ThrottledDTPHandler):
    read_limit = int(rate)
config_logging(level=logging.DEBUG)
authorizer = DummyAuthorizer()
authorizer.add_user(user, password, root, perm="elradfmwMT")
FTPHandler.authorizer = authorizer
FTPHandler.dtp_handler = SlowUploads
FTPServer(("127.0.0.1", int(port)), FTPHandler).serve_forever()
)PY";

    bool startOnPort() {
        m_process.setProgram(QStringLiteral("/usr/bin/python3"));
        if (m_uploadBytesPerSecond > 0) {
            m_process.setArguments({"-c", QString::fromLatin1(kThrottledServer),
                                    QString::number(m_port), m_root, m_user, m_password,
                                    QString::number(m_uploadBytesPerSecond)});
        } else if (m_refusesRenameOver) {
            m_process.setArguments({"-c", QString::fromLatin1(kRefusingServer),
                                    QString::number(m_port), m_root, m_user, m_password});
        } else {
            m_process.setArguments({"-m", "pyftpdlib", "-i", "127.0.0.1", "-p",
                                    QString::number(m_port), "-w", "-d", m_root, "-u", m_user, "-P",
                                    m_password, "-D"});
        }
        m_process.setStandardOutputFile(m_logFile, QIODevice::Append);
        m_process.setStandardErrorFile(m_logFile, QIODevice::Append);
        m_process.start();
        if (!m_process.waitForStarted(5000))
            return false;
        if (waitUntilAnswering())
            return true;
        stop();
        return false;
    }

    // The probe's own connection shows in the log; waiting for that line
    // means later counts of sessions start from a settled log.
    bool waitUntilAnswering() {
        for (int i = 0; i < kProbeAttempts; ++i) {
            if (m_process.state() == QProcess::NotRunning)
                return false;
            QTcpSocket socket;
            socket.connectToHost(QHostAddress::LocalHost, m_port);
            if (socket.waitForConnected(kProbeWaitMs) && socket.waitForReadyRead(2000)) {
                socket.disconnectFromHost();
                for (int j = 0; j < kProbeAttempts && sessionsOpened() == 0; ++j)
                    QThread::msleep(kProbeWaitMs / 10);
                return sessionsOpened() > 0;
            }
            QThread::msleep(kProbeWaitMs);
        }
        return false;
    }

    QString m_root;
    QString m_logFile;
    QString m_user;
    QString m_password;
    quint16 m_port = 0;
    bool m_refusesRenameOver = false;
    int m_uploadBytesPerSecond = 0;
    QProcess m_process;
};
