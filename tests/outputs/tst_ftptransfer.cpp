/*
 * Tests FTP upload, delete and rename against a test server whose files lie in a local folder, so
 * a result can be checked both in the stored files and in the commands the server received. Before
 * each test a new fixture starts the server and opens one session, which the calls then share. The
 * upload tests use FtpUploadFile for its result codes and its progress hook; the others use the
 * FtpTransfer members, which mostly answer true or false. Each asynchronous call is run to its end
 * with QCoro::waitFor before the next one starts.
 */
#include "outputs/FtpTransfer.h"
#include "platform/ftp/FtpSession.h"

#include "FtpTestRoot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <QCoroTask>

#include <memory>

namespace {

// The i / 241 term keeps the 2048-byte blocks different. Without it the pattern would repeat every
// 256 bytes, all full blocks would be equal, and two swapped blocks would go unnoticed. With it
// byte 0 is 0 and byte 2048 is 8.
QByteArray Pattern(qsizetype size) {
    QByteArray bytes(size, '\0');
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char((i * 13 + i / 241) & 0xFF);
    return bytes;
}

// One progress call as the hook saw it.
struct ProgressCall {
    double percentage;
    qint32 tag;
};

// The FTP test root with a local folder, and a session open on the server
// (the web output's connection of one update run).
struct Fixture : FtpTestRoot {
    // As a member of the derived struct the session is destroyed before the base that holds the
    // server, so it never outlives the server it talks to.
    FtpSession session;

    bool open() { return QCoro::waitFor(session.Open(sessionSettings(5))); }
    // The file is closed when this returns, so its bytes are on disk before an upload opens it.
    // The path is returned even if writing failed; the upload under test then shows the failure.
    QString local(const QString& name, const QByteArray& bytes) const {
        const QString path = Path("local/" + name);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
        return path;
    }
    // Lists files only, sorted by name, so tests can compare the whole list. A temporary file left
    // behind would show up in it.
    QStringList remoteFiles(const QString& folder = QString()) const {
        return QDir(remotePath(folder)).entryList(QDir::Files);
    }
    // The pattern may match anywhere in a command, so callers anchor it with ^ to select by the
    // command word.
    QStringList commandsLike(const QString& pattern) const {
        return server.commands().filter(QRegularExpression(pattern));
    }
};

} // namespace

class TestFtpTransfer : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void uploadReportsProgressPerBlock_data();
    void uploadReportsProgressPerBlock();
    void missingLocalFileSendsNothing();
    void refusedRemoteFileIsCode3();
    void shrinkingLocalFileFailsInsteadOfSpinning();
    void cancelDeletesTheRemoteFile();
    void ownConnectionNeedsAServerName();
    void uploadFileReplacesTheDestination();
    void membersWithoutAConnectionFail();
    void deleteOfAMissingFileSendsNoRenameOrDelete();
    void deleteGoesThroughATemporaryName_data();
    void deleteGoesThroughATemporaryName();
    void renameReplacesAnExistingFile_data();
    void renameReplacesAnExistingFile();
    void failedRenameKeepsTheServersReply();
    void temporaryNames_data();
    void temporaryNames();
    void oneControlConnectionForARun();

private:
    // Held by pointer so that init can replace server, folder and session together.
    std::unique_ptr<Fixture> m_fixture;
};

// QtTest calls this before each test function and again before each data row, so the commands
// counted in one row cannot come from another. If a check fails here, the test function is not
// run.
void TestFtpTransfer::init() {
    m_fixture = std::make_unique<Fixture>();
    QVERIFY2(m_fixture->server.start(), "the FTP test server did not start");
    QVERIFY2(m_fixture->open(), qPrintable(m_fixture->session.LastResponse()));
}

void TestFtpTransfer::cleanup() {
    m_fixture.reset();
}

// Each block of up to 2048 bytes gives one progress call, with the share sent so far rounded to a
// whole percentage.
void TestFtpTransfer::uploadReportsProgressPerBlock_data() {
    QTest::addColumn<int>("size");
    QTest::addColumn<QList<double>>("percentages");
    // No block means no progress call, yet the upload still succeeds and leaves an empty file on
    // the server.
    QTest::newRow("empty file") << 0 << QList<double>{};
    QTest::newRow("exactly one block") << 2048 << QList<double>{100};
    // 2048 / 2049 rounds to 100.
    QTest::newRow("one byte more") << 2049 << QList<double>{100, 100};
    // 2048 / 5000 = 40.96 gives 41, 4096 / 5000 = 81.92 gives 82, and the last 904 bytes complete
    // 100.
    QTest::newRow("three blocks") << 5000 << QList<double>{41, 82, 100};
    // 2048 / 4100 = 49.95 and 4096 / 4100 = 99.9.
    QTest::newRow("rounding") << 4100 << QList<double>{50, 100, 100};
    // 12.5, 37.5, 62.5 and 87.5 go to the even neighbour.
    QTest::newRow("halves to even") << 16384 << QList<double>{12, 25, 38, 50, 62, 75, 88, 100};
}

void TestFtpTransfer::uploadReportsProgressPerBlock() {
    QFETCH(int, size);
    QFETCH(QList<double>, percentages);
    const QByteArray data = Pattern(size);
    const QString local = m_fixture->local("page.htm", data);
    QList<ProgressCall> calls;
    // The hook receives its arguments by reference; this one only records them. The tag 42 has to
    // come back unchanged in each call.
    const qint32 result = QCoro::waitFor(FtpUploadFile(local, QStringLiteral("page.htm"), 42,
                                                       QString(), QString(), &m_fixture->session,
                                                       [&](double& percentage, qint32& tag, bool&) {
                                                           calls.append({percentage, tag});
                                                       }));
    QCOMPARE(result, qint32(FtpUploadDone));
    QVERIFY(m_fixture->remoteExists("page.htm"));
    // The pattern contains carriage return bytes (13 at index 1), so a transfer that converted
    // line ends would fail this comparison.
    QCOMPARE(m_fixture->remoteBytes("page.htm"), data);
    QList<double> seen;
    for (const ProgressCall& call : calls) {
        seen.append(call.percentage);
        QCOMPARE(call.tag, 42);
    }
    QCOMPARE(seen, percentages);
}

// The local file has to be opened before the server is asked to store anything. Otherwise a
// missing page would leave an empty file on the server.
void TestFtpTransfer::missingLocalFileSendsNothing() {
    const QString missing = m_fixture->Path("local/none.htm");
    QCOMPARE(QCoro::waitFor(FtpUploadFile(missing, QStringLiteral("none.htm"), 0, QString(),
                                          QString(), &m_fixture->session)),
             qint32(FtpUploadLocalFileFailed));
    QVERIFY(!m_fixture->remoteExists("none.htm"));
    QVERIFY(m_fixture->commandsLike("^STOR").isEmpty());
}

// The folder "nofolder" was never created on the server, so the server refuses the file. The code
// tells this apart from a local failure, and the 550 reply stays readable in the session
// afterwards.
void TestFtpTransfer::refusedRemoteFileIsCode3() {
    const QString local = m_fixture->local("a.htm", "abc");
    QCOMPARE(QCoro::waitFor(FtpUploadFile(local, QStringLiteral("nofolder/a.htm"), 0, QString(),
                                          QString(), &m_fixture->session)),
             qint32(FtpUploadRemoteFailed));
    QVERIFY(FtpTransfer::GetLastServerResponse(&m_fixture->session).startsWith("550"));
}

// Of 10000 bytes 2048 are sent when the file is cut to that length, so the next read finds nothing
// although 7952 bytes are still due. A loop that waited for the byte count to be reached would
// never end; the upload has to report a local failure without another progress call.
void TestFtpTransfer::shrinkingLocalFileFailsInsteadOfSpinning() {
    const QByteArray data = Pattern(10000);
    const QString local = m_fixture->local("big.htm", data);
    int calls = 0;
    // The file is cut to one block while the first block is on its way.
    const qint32 result =
        QCoro::waitFor(FtpUploadFile(local, QStringLiteral("big.htm"), 0, QString(), QString(),
                                     &m_fixture->session, [&](double&, qint32&, bool&) {
                                         if (++calls == 1)
                                             QFile::resize(local, 2048);
                                     }));
    QCOMPARE(result, qint32(FtpUploadLocalFileFailed));
    QCOMPARE(calls, 1);
    // Whatever stays on the server is at most the one block that was sent.
    QVERIFY(m_fixture->remoteBytes("big.htm").size() <= 2048);
}

// The hook cancels in its second call, when 4096 of 10000 bytes are sent. No third call may
// follow, and the partial file must be gone from the server afterwards.
void TestFtpTransfer::cancelDeletesTheRemoteFile() {
    const QString local = m_fixture->local("c.htm", Pattern(10000));
    int calls = 0;
    const qint32 result =
        QCoro::waitFor(FtpUploadFile(local, QStringLiteral("c.htm"), 0, QString(), QString(),
                                     &m_fixture->session, [&](double&, qint32&, bool& cancel) {
                                         if (++calls == 2)
                                             cancel = true;
                                     }));
    QCOMPARE(result, qint32(FtpUploadCancelled));
    QCOMPARE(calls, 2);
    QVERIFY(!m_fixture->remoteExists("c.htm"));
}

// Without a session the upload has to make its own connection, and neither the bare name nor the
// one with a leading slash leads to a server. The local file exists, so it cannot be the cause of
// the failure.
void TestFtpTransfer::ownConnectionNeedsAServerName() {
    const QString local = m_fixture->local("a.htm", "abc");
    QCOMPARE(QCoro::waitFor(
                 FtpUploadFile(local, QStringLiteral("a.htm"), 0, QString(), QString(), nullptr)),
             qint32(FtpUploadConnectionFailed));
    QCOMPARE(QCoro::waitFor(
                 FtpUploadFile(local, QStringLiteral("/a.htm"), 0, QString(), QString(), nullptr)),
             qint32(FtpUploadConnectionFailed));
}

// The listing at the end shows that the old page was replaced and that no second file was left
// beside it.
void TestFtpTransfer::uploadFileReplacesTheDestination() {
    m_fixture->putRemote("pages/index.htm", "old page");
    const QString local = m_fixture->local("index.htm", "new page");
    QVERIFY(QCoro::waitFor(
        FtpTransfer::UploadFile(&m_fixture->session, local, QStringLiteral("pages/index.htm"))));
    QCOMPARE(m_fixture->remoteBytes("pages/index.htm"), QByteArray("new page"));
    QCOMPARE(m_fixture->remoteFiles("pages"), QStringList{"index.htm"});
}

void TestFtpTransfer::membersWithoutAConnectionFail() {
    const QString local = m_fixture->local("a.htm", "abc");
    FtpSession closed;
    // Null and a session that was never opened have to be refused alike. The cast gives both
    // entries of the list the same type, without which the loop would not compile.
    for (FtpSession* connection : {static_cast<FtpSession*>(nullptr), &closed}) {
        QVERIFY(
            !QCoro::waitFor(FtpTransfer::UploadFile(connection, local, QStringLiteral("a.htm"))));
        QVERIFY(!QCoro::waitFor(
            FtpTransfer::DeleteDestinationFile(connection, QStringLiteral("a.htm"))));
        QVERIFY(!QCoro::waitFor(
            FtpTransfer::DestinationFileExists(connection, QStringLiteral("a.htm"))));
        QVERIFY(!QCoro::waitFor(FtpTransfer::RenameDestinationFile(connection, QStringLiteral("a"),
                                                                   QStringLiteral("b"))));
    }
    QCOMPARE(FtpTransfer::GetLastServerResponse(nullptr), QString());
    // Empty names are refused on an open connection too.
    FtpSession* open = &m_fixture->session;
    QVERIFY(!QCoro::waitFor(FtpTransfer::UploadFile(open, QString(), QStringLiteral("a.htm"))));
    QVERIFY(!QCoro::waitFor(FtpTransfer::UploadFile(open, local, QString())));
    QVERIFY(!QCoro::waitFor(FtpTransfer::DeleteDestinationFile(open, QString())));
    QVERIFY(
        !QCoro::waitFor(FtpTransfer::RenameDestinationFile(open, QString(), QStringLiteral("b"))));
    QVERIFY(
        !QCoro::waitFor(FtpTransfer::RenameDestinationFile(open, QStringLiteral("a"), QString())));
    // The local file exists and the session is open, so the missing STOR shows that the empty
    // names were refused before a transfer began.
    QVERIFY(m_fixture->commandsLike("^STOR").isEmpty());
}

// A file that is already absent counts as deleted: the answer is true, and the server is asked
// neither to rename nor to delete.
void TestFtpTransfer::deleteOfAMissingFileSendsNoRenameOrDelete() {
    QVERIFY(QCoro::waitFor(
        FtpTransfer::DeleteDestinationFile(&m_fixture->session, QStringLiteral("gone.jpg"))));
    QVERIFY(m_fixture->commandsLike("^(RNFR|RNTO|DELE)").isEmpty());
}

// The temporary name stays in the file's own folder. It has five digits, or six for the very
// highest draw, as temporaryNames shows.
void TestFtpTransfer::deleteGoesThroughATemporaryName_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("temporaryPattern");
    QTest::newRow("login folder") << "index.htm"
                                  << "^RNTO ZNT\\d{5,6}\\.TMP$";
    QTest::newRow("sub-folder") << "pages/pic.jpg"
                                << "^RNTO pages/ZNT\\d{5,6}\\.TMP$";
}

void TestFtpTransfer::deleteGoesThroughATemporaryName() {
    QFETCH(QString, name);
    QFETCH(QString, temporaryPattern);
    m_fixture->putRemote(name, "x");
    QVERIFY(QCoro::waitFor(FtpTransfer::DeleteDestinationFile(&m_fixture->session, name)));
    QVERIFY(!m_fixture->remoteExists(name));
    const QStringList renames = m_fixture->commandsLike(temporaryPattern);
    QCOMPARE(renames.size(), 1);
    // Drops the five characters of "RNTO ", which leaves the path. The one DELE must name this
    // path and not the original name.
    const QString temporary = renames.first().mid(5);
    QCOMPARE(m_fixture->commandsLike("^DELE "), QStringList{"DELE " + temporary});
    QVERIFY(!m_fixture->remoteExists(temporary));
}

void TestFtpTransfer::renameReplacesAnExistingFile_data() {
    QTest::addColumn<bool>("serverRefusesRenameOver");
    QTest::newRow("server renames over a file") << false;
    QTest::newRow("server refuses to") << true;
}

// The new name is renamed over at once, so that a page never leaves the
// server; only a server that refuses that has it cleared first.
void TestFtpTransfer::renameReplacesAnExistingFile() {
    QFETCH(bool, serverRefusesRenameOver);
    if (serverRefusesRenameOver) {
        // The session is closed before the server stops, the option is set while the server is
        // down, and open() then builds its settings anew for the restarted server.
        QCoro::waitFor(m_fixture->session.Close());
        m_fixture->server.stop();
        m_fixture->server.setRefusesRenameOverExisting(true);
        QVERIFY2(m_fixture->server.start(), "the FTP test server did not start");
        QVERIFY(m_fixture->open());
    }
    m_fixture->putRemote("index.htm.tmp", "new");
    m_fixture->putRemote("index.htm", "old");
    QVERIFY(QCoro::waitFor(FtpTransfer::RenameDestinationFile(
        &m_fixture->session, QStringLiteral("index.htm.tmp"), QStringLiteral("index.htm"))));
    QCOMPARE(m_fixture->remoteBytes("index.htm"), QByteArray("new"));
    // Neither the ".tmp" file nor a ZNT temporary may remain, whichever way the server took.
    QCOMPARE(m_fixture->remoteFiles(), QStringList{"index.htm"});

    const QStringList renames = m_fixture->commandsLike("^RN(FR|TO) ");
    if (serverRefusesRenameOver) {
        // Refused, then the old file goes by way of a temporary name.
        QCOMPARE(renames.size(), 6);
        // The six commands are three pairs: the refused rename, the old file moved to a temporary
        // name, and the first rename once more. The single DELE removes the old file under its
        // temporary name.
        QCOMPARE(renames.mid(0, 2), (QStringList{"RNFR index.htm.tmp", "RNTO index.htm"}));
        QCOMPARE(renames.at(2), QStringLiteral("RNFR index.htm"));
        QVERIFY2(renames.at(3).startsWith("RNTO ZNT"), qPrintable(renames.at(3)));
        QCOMPARE(m_fixture->commandsLike("^DELE ").size(), 1);
        QCOMPARE(renames.mid(4), (QStringList{"RNFR index.htm.tmp", "RNTO index.htm"}));
    } else {
        QCOMPARE(renames, (QStringList{"RNFR index.htm.tmp", "RNTO index.htm"}));
        QVERIFY(m_fixture->commandsLike("^DELE ").isEmpty());
    }
}

// Nothing called "missing.tmp" exists, so the server refuses the rename. Its 5xx reply must still
// be the last one in the session, because callers read the reason there after getting false.
void TestFtpTransfer::failedRenameKeepsTheServersReply() {
    QVERIFY(!QCoro::waitFor(FtpTransfer::RenameDestinationFile(
        &m_fixture->session, QStringLiteral("missing.tmp"), QStringLiteral("index.htm"))));
    const QString response = FtpTransfer::GetLastServerResponse(&m_fixture->session);
    QVERIFY2(response.startsWith("5"), qPrintable(response));
}

// The expected names fit 1 + u * 99999, rounded and filled with zeros to at least five digits.
// 0.999999999 gives 99999.9999, which rounds to 100000 and so takes a sixth digit.
void TestFtpTransfer::temporaryNames_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<double>("u");
    QTest::addColumn<QString>("expected");
    QTest::newRow("lowest draw") << "index.htm" << 0.0 << "ZNT00001.TMP";
    QTest::newRow("folder") << "pages/index.htm" << 4710.0 / 99999.0 << "pages/ZNT04711.TMP";
    // A backslash in the folder part comes out as a slash.
    QTest::newRow("backslash folder") << "pages\\a.htm" << 0.0 << "pages/ZNT00001.TMP";
    QTest::newRow("highest draw") << "a/b/c.jpg" << 0.999999999 << "a/b/ZNT100000.TMP";
}

void TestFtpTransfer::temporaryNames() {
    QFETCH(QString, name);
    QFETCH(double, u);
    QFETCH(QString, expected);
    QCOMPARE(FtpTransfer::DeleteTemporaryName(name, u), expected);
}

// Plays one update run on a single session. Both files go up under ".tmp" names, the picture takes
// its final name first, the page then replaces its old copy, and the old picture is deleted last.
void TestFtpTransfer::oneControlConnectionForARun() {
    // Taken after init has opened the session, so the difference below counts only connections
    // made during the run.
    const int before = m_fixture->server.sessionsOpened();
    FtpSession* connection = &m_fixture->session;
    m_fixture->putRemote("index.htm", "old");
    m_fixture->putRemote("old.jpg", "old picture");
    const QString page = m_fixture->local("page.htm", Pattern(6000));
    const QString picture = m_fixture->local("pic.jpg", Pattern(3000));

    QVERIFY(
        QCoro::waitFor(FtpTransfer::UploadFile(connection, page, QStringLiteral("index.htm.tmp"))));
    QVERIFY(
        !QCoro::waitFor(FtpTransfer::DestinationFileExists(connection, QStringLiteral("pic.jpg"))));
    QVERIFY(QCoro::waitFor(
        FtpTransfer::UploadFile(connection, picture, QStringLiteral("pic.jpg.tmp"))));
    QVERIFY(QCoro::waitFor(FtpTransfer::RenameDestinationFile(
        connection, QStringLiteral("pic.jpg.tmp"), QStringLiteral("pic.jpg"))));
    QVERIFY(QCoro::waitFor(FtpTransfer::RenameDestinationFile(
        connection, QStringLiteral("index.htm.tmp"), QStringLiteral("index.htm"))));
    QVERIFY(
        QCoro::waitFor(FtpTransfer::DeleteDestinationFile(connection, QStringLiteral("old.jpg"))));
    QCoro::waitFor(m_fixture->session.Close());

    QCOMPARE(m_fixture->remoteFiles(), (QStringList{"index.htm", "pic.jpg"}));
    QCOMPARE(m_fixture->remoteBytes("index.htm"), Pattern(6000));
    // No step of the run may connect again. The 1 in the next check is the connection that init
    // made.
    QCOMPARE(m_fixture->server.sessionsOpened() - before, 0);
    QCOMPARE(m_fixture->session.ConnectionsMade(), 1);
}

QTEST_GUILESS_MAIN(TestFtpTransfer)
#include "tst_ftptransfer.moc"
