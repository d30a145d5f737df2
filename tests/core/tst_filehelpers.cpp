/*
 * Checks the file, path, logging-related and system helpers against real files in one temporary
 * folder, with most cases laid out as data rows. The first slot points TOLVANE_HOME into that
 * folder, and later tests rely on it for the log and for temporary names. Inputs are made by a
 * small writing helper, and message boxes, questions and progress windows are caught by a
 * FakePrompter that a test installs as the current prompter and takes away again. Calls that could
 * hang on a pipe or device, or that need a lowered file-size limit, run through BoundedCall, and
 * the test then compares the name of the outcome. The folder is not emptied between tests, so each
 * one writes what it needs or keeps to its own subfolder.
 */
#include "BoundedCall.h"
#include "FakePrompter.h"
#include "NotAFile.h"
#include "core/AppInfo.h"
#include "core/FileHelpers.h"
#include "core/ProgramLog.h"
#include "platform/Wait.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <memory>
#include <sys/resource.h>

// File, path and system helpers on a temporary folder.
class FileHelpersTest : public QObject {
    Q_OBJECT

private:
    // Shared by all tests and all their data rows, and deleted with its contents when the test
    // object goes. A file left by one row is still there for the next, so a new test should pick a
    // name of its own or rewrite the file first.
    QTemporaryDir m_home;

    // Gives the full path of a file below m_home that holds exactly these bytes, replacing older
    // content because WriteOnly truncates. A null string comes back if the file can't be opened.
    // The QFile is closed on return, so the caller finds the bytes already written out.
    QString write(const QString& name, const QByteArray& bytes) {
        const QString path = m_home.filePath(name);
        // Opening a file doesn't create its folders, so a name such as "progress/folder/sub/c.txt"
        // needs them made first.
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return QString();
        file.write(bytes);
        return path;
    }

private slots:
    // Qt Test runs this slot before the others and skips them if it fails. The program's root
    // becomes "root" below m_home, which is not created here; makeTempFileName later expects its
    // names in "root/tmp".
    void initTestCase() {
        QVERIFY(m_home.isValid());
        qputenv("TOLVANE_HOME", m_home.filePath("root").toLocal8Bit());
    }

    // A length of -1 stands for "no such file" and keeps it apart from an empty file, whose length
    // is 0. A folder counts as no file here: its length is -1 and FileExists denies it, while
    // FolderExists accepts it.
    void lengthAndExistence() {
        const QString empty = write("empty.txt", QByteArray());
        const QString full = write("full.txt", "12345");
        QCOMPARE(GetFileLength(m_home.filePath("missing.txt")), -1.0);
        QCOMPARE(GetFileLength(empty), 0.0);
        QCOMPARE(GetFileLength(full), 5.0);
        QCOMPARE(GetFileLength(m_home.path()), -1.0);
        QVERIFY(FileExists(full));
        QVERIFY(!FileExists(m_home.path()));
        QVERIFY(!FileExists(QString()));
        QVERIFY(FolderExists(m_home.path()));
        QVERIFY(!FolderExists(full));
    }

    void directoryExists_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("expected");
        // The null name is a marker: the test passes it on as an empty path instead of joining it
        // to m_home.
        QTest::newRow("empty path") << QString() << false;
        QTest::newRow("folder") << "." << true;
        QTest::newRow("file is no folder") << "full.txt" << false;
        QTest::newRow("missing") << "nowhere" << false;
    }
    void directoryExists() {
        QFETCH(QString, name);
        QFETCH(bool, expected);
        write("full.txt", "12345");
        // Joining a null name to m_home would give the temporary folder itself, which exists, and
        // the row for the empty path would then test the wrong thing.
        const QString path = name.isNull() ? QString() : m_home.filePath(name);
        // Logging is switched on just for the call, and the old log is removed first, so that the
        // line count below covers this one call.
        LogLevel = 5;
        LogIndentDepth = 0;
        QFile::remove(LogFilePath());
        QCOMPARE(DirectoryExists(path), expected);
        LogLevel = 0;
        // The closing log line has to take back the indent that the opening line added; otherwise
        // later log lines would drift to the right.
        QCOMPARE(LogIndentDepth, 0);
        QFile log(LogFilePath());
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = log.readAll().split('\n');
        // The opening and closing lines (and, for a path, the listing line)
        // followed by the empty rest after the last line feed.
        QCOMPARE(lines.size(), path.isEmpty() ? 3 : 4);
        QVERIFY(lines.first().endsWith("Start DirectoryExists\r"));
        // The text ends in a line feed, so the last element of the split is empty and the closing
        // line is the one before it. Splitting at the line feed leaves the carriage return on each
        // line, hence the "\r" in the expected endings.
        QVERIFY(lines[lines.size() - 2].endsWith(expected ? "End DirectoryExists (True)\r"
                                                          : "End DirectoryExists (False)\r"));
    }

    // Both slash and backslash separate folders, and the last dot of the name part divides title
    // from extension. For "C:\a\b.c.d" the name is "b.c.d", the title "b.c" and the extension "d".
    void pathParts_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("namePart");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("extension");
        QTest::newRow("mixed separators") << "C:\\dir/sub\\name.txt"
                                          << "name.txt"
                                          << "name"
                                          << "txt";
        QTest::newRow("trailing separator") << "C:\\dir\\"
                                            << ""
                                            << ""
                                            << "";
        QTest::newRow("bare name") << "name.txt"
                                   << "name.txt"
                                   << "name"
                                   << "txt";
        // A name without a dot comes back whole as its own extension, so callers can't take a
        // non-empty result as proof that there is one. The dot in the folder "dir.x" must not be
        // picked up instead.
        QTest::newRow("dotted folder, no extension") << "C:\\dir.x\\README"
                                                     << "README"
                                                     << "README"
                                                     << "README";
        QTest::newRow("several dots") << "C:\\a\\b.c.d"
                                      << "b.c.d"
                                      << "b.c"
                                      << "d";
        // With a dot at the very end the extension is empty, unlike the case with no dot at all,
        // where the whole name is returned.
        QTest::newRow("ends with dot") << "/a/b."
                                       << "b."
                                       << "b"
                                       << "";
        // The last dot counts even as the first character, so the title is empty and "profile" is
        // the extension.
        QTest::newRow("starts with its only dot") << "/a/.profile"
                                                  << ".profile"
                                                  << ""
                                                  << "profile";
    }
    void pathParts() {
        QFETCH(QString, path);
        QFETCH(QString, namePart);
        QFETCH(QString, title);
        QFETCH(QString, extension);
        QCOMPARE(GetFileNamePart(path), namePart);
        QCOMPARE(GetFileTitle(path), title);
        QCOMPARE(GetFileExtension(path), extension);
    }

    // Unlike GetFileTitle, this keeps the folder in front of the name. One extension is cut, so
    // "a.b.c" becomes "a.b", and a dot that belongs to a folder must not be the place of the cut.
    void removeFileExtension_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("a.b.c") << "a.b.c"
                               << "a.b";
        QTest::newRow("dot in folder only") << "C:\\dir.x\\file"
                                            << "C:\\dir.x\\file";
        QTest::newRow("no dot") << "file"
                                << "file";
        QTest::newRow("leading dot") << ".x"
                                     << "";
    }
    void removeFileExtension() {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QCOMPARE(RemoveFileExtension(name), expected);
    }

    void folderPart_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("addSlash");
        QTest::addColumn<QString>("expected");
        QTest::newRow("with slash") << "C:\\dir\\name.txt" << true << "C:\\dir\\";
        QTest::newRow("without slash") << "C:\\dir\\name.txt" << false << "C:\\dir";
        // The separators inside the folder stay as they were, but the one added at the end is a
        // backslash: "a/b/c.txt" is cut to "a/b" and then becomes "a/b\".
        QTest::newRow("forward separators") << "a/b/c.txt" << true << "a/b\\";
        // No slash is added to an empty path, even when one is asked for; a lone backslash would
        // name a root folder.
        QTest::newRow("empty") << "" << true << "";
        QTest::newRow("no separator") << "name" << false << "";
    }
    void folderPart() {
        QFETCH(QString, path);
        QFETCH(bool, addSlash);
        QFETCH(QString, expected);
        QCOMPARE(GetFolderPart(path, addSlash), expected);
    }

    // The columns hold the argument, the returned text and what the argument itself must look like
    // after the call.
    void quotePathIfNeeded_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("trimmed");
        QTest::newRow("blank inside") << "  /my dir/x  "
                                      << "\"/my dir/x\""
                                      << "/my dir/x";
        QTest::newRow("already quoted") << "\"/my dir/x\""
                                        << "\"/my dir/x\""
                                        << "\"/my dir/x\"";
        // The blanks around the path are taken off before the look for a blank inside, so outer
        // blanks alone cause no quotes.
        QTest::newRow("no blank") << " /dir/x "
                                  << "/dir/x"
                                  << "/dir/x";
    }
    void quotePathIfNeeded() {
        QFETCH(QString, path);
        QFETCH(QString, result);
        QFETCH(QString, trimmed);
        QCOMPARE(QuotePathIfNeeded(path), result);
        // The helper trims the caller's own variable as well as returning the result. In the first
        // row the path loses its outer blanks but gets no quotes; those appear in the returned
        // text alone.
        QCOMPARE(path, trimmed);
    }

    // The line end is stripped whether it is CR LF or missing, as after "cd" at the end of the
    // data. Past the end, and for a null device, the result is empty, so a reading loop can't tell
    // the end from a blank line by the text alone.
    void readLineLF() {
        QByteArray bytes("ab\r\ncd");
        QBuffer buffer(&bytes);
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        QCOMPARE(ReadLineLF(&buffer), QStringLiteral("ab"));
        QCOMPARE(ReadLineLF(&buffer), QStringLiteral("cd"));
        QCOMPARE(ReadLineLF(&buffer), QString());
        QCOMPARE(ReadLineLF(nullptr), QString());
    }

    void readWholeFile_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("expected");
        // The file is read as single-byte text in which 0xE9 is "é" and 0x80 is "€", as in
        // Windows-1252. Reading it as Latin-1 would fail on the euro sign, and reading it as UTF-8
        // would fail on both.
        QTest::newRow("text") << QByteArray("caf\xe9 \x80") << QString::fromUtf8("café €");
        QTest::newRow("only blanks") << QByteArray("   ") << QString();
        QTest::newRow("empty") << QByteArray() << QString();
    }
    // A missing file and an empty path give the same empty text as a file of blanks, so the result
    // doesn't tell these cases apart.
    void readWholeFile() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, expected);
        QCOMPARE(ReadWholeFile(write("whole.txt", bytes)), expected);
        QCOMPARE(ReadWholeFile(m_home.filePath("missing.txt")), QString());
        QCOMPARE(ReadWholeFile(QString()), QString());
    }

    // The limit of 16 MiB is inclusive, and a longer file gives nothing at all instead of its
    // first part. The 17-byte line fits 986895 times into 16777215 bytes, one below the limit, so
    // the loop adds one more and stops at 16777232. Cut back to 16777216 bytes, the text must come
    // back in full, one character for each byte.
    void readWholeFileRefusesOversized() {
        const QByteArray line("a schedule line\r\n");
        QByteArray bytes;
        while (bytes.size() <= 16 * 1024 * 1024)
            bytes += line;
        QCOMPARE(ReadWholeFile(write("huge.txt", bytes)), QString());
        bytes.truncate(16 * 1024 * 1024);
        QCOMPARE(ReadWholeFile(write("huge.txt", bytes)).size(), bytes.size());
    }

    // A pipe or a device at a file's name reads as a missing file and is
    // refused as a destination, at once; nothing reaches it.
    void notARegularFile_data() {
        QTest::addColumn<QString>("kind");
        // The rows follow the list in NotAFile, so a kind added there is tested here without
        // further change.
        for (const QString& kind : NotAFile::Kinds())
            QTest::newRow(qPrintable(kind)) << kind;
    }
    void notARegularFile() {
        QFETCH(QString, kind);
        const QString path = m_home.filePath("special");
        NotAFile notAFile(path, kind);
        QVERIFY(notAFile.IsPlaced());
        // Something is sent before the read, so that an empty answer from ReadWholeFile means more
        // than that nothing was waiting there.
        notAFile.Send("typed at the far end\n");
        const QString source = write("source.bin", "copied");
        const auto outcome = BoundedCall::Run([&] {
            // The two directions differ: as a destination the special file is an access error,
            // while as a source it counts as missing, for which CopyFileContents does nothing and
            // returns 0. The terms are joined by &&, so the first one that fails ends the sequence
            // and makes the outcome something other than "true".
            return ReadWholeFile(path).isEmpty() &&
                   CopyFileContents(source, path) == ErrPathFileAccess &&
                   CopyFileContents(path, m_home.filePath("copy.bin")) == 0;
        });
        QCOMPARE(OutcomeName(outcome), "true");
        QVERIFY(notAFile.StillInPlace());
        QVERIFY(!notAFile.Received().contains("copied"));
        // Since a return of 0 doesn't show whether anything was copied, the absence of the
        // destination is checked separately.
        QVERIFY(!QFile::exists(m_home.filePath("copy.bin")));
    }

    void copyFileContents() {
        // The letters at offsets 31999 and 99999 stand out from the filling, so a copy that shifts
        // them or drops the last byte doesn't compare equal.
        QByteArray big(100000, 'x');
        big[31999] = 'a';
        big[99999] = 'z';
        const QString source = write("source.bin", big);
        // The old destination is twice as long as the source. If it were overwritten without being
        // shortened, 100000 bytes of "o" would remain at the end and the comparison would fail.
        const QString destination = write("dest.bin", QByteArray(200000, 'o'));
        QCOMPARE(CopyFileContents(source, destination), 0);
        QFile copy(destination);
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), big);

        // An empty or missing source does nothing.
        const QString untouched = write("untouched.bin", "keep");
        QCOMPARE(CopyFileContents(write("empty.bin", QByteArray()), untouched), 0);
        QCOMPARE(CopyFileContents(m_home.filePath("missing.bin"), untouched), 0);
        // Both calls returned 0, yet the four bytes of "keep" must still be there. Success from
        // CopyFileContents thus doesn't promise that the destination now matches the source.
        QCOMPARE(GetFileLength(untouched), 4.0);

        // A destination that cannot be opened is an error.
        QVERIFY(CopyFileContents(source, m_home.filePath("no/such/dir/x.bin")) != 0);
    }

    // A write that stops short is an error: the file-size limit reached in
    // the middle of the copy. A device as destination (a disk that is always
    // full) is refused before anything is written.
    void copyFileContentsReportsShortWrite_data() {
        QTest::addColumn<QString>("destination");
        QTest::addColumn<qint32>("expected");
        // An empty destination marks the row that runs under the lowered limit; its real path is
        // filled in by the test, because it lies in the temporary folder.
        QTest::newRow("file-size limit") << QString() << qint32(ErrPathFileAccess);
        QTest::newRow("/dev/full") << QStringLiteral("/dev/full") << qint32(ErrPathFileAccess);
    }
    void copyFileContentsReportsShortWrite() {
        QFETCH(QString, destination);
        QFETCH(qint32, expected);
        // 70000 bytes are more than the limit of 40000 set below, so the copy starts normally and
        // then runs out of room.
        const QString source = write("source.bin", QByteArray(70000, 'x'));
        const bool limited = destination.isEmpty();
        if (limited)
            destination = m_home.filePath("limited.bin");
        // The size limit and the signal setting apply to a whole process and are not put back
        // here, which is why they are set inside the bounded call and not in the test body. By
        // default SIGXFSZ ends the process; with the signal ignored, the write fails with an error
        // that CopyFileContents can report.
        const auto outcome = BoundedCall::Run([&] {
            if (limited) {
                ::signal(SIGXFSZ, SIG_IGN);
                const rlimit limit{40000, 40000};
                if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
                    return false;
            }
            return CopyFileContents(source, destination) == expected;
        });
        QCOMPARE(OutcomeName(outcome), "true");
    }

    void createDirectoryPath() {
        const QString deep = m_home.filePath("a/b/c");
        // With "a" already there, the call has to step over an existing folder and make the two
        // missing levels below it.
        QDir().mkpath(m_home.filePath("a"));
        const QString before = QDir::currentPath();
        QVERIFY(CreateDirectoryPath(deep, true));
        QVERIFY(QFileInfo(deep).isDir());
        QVERIFY(CreateDirectoryPath(deep, true)); // already there
        // The working directory belongs to the whole process, so the helper must leave it as it
        // found it; relative paths elsewhere would otherwise change their meaning.
        QCOMPARE(QDir::currentPath(), before);
    }

    // The second argument decides whether a failure is shown: with true the call just returns
    // false, with false it also puts up one box. A path below the regular file "blocker" can't be
    // created, whoever runs the test.
    void createDirectoryPathFailure() {
        FakePrompter prompter;
        Prompter::setCurrent(&prompter);
        const QString blocked = write("blocker", "file") + "/sub";
        QVERIFY(!CreateDirectoryPath(blocked, true));
        QCOMPARE(int(prompter.messages.size()), 0);
        QVERIFY(!CreateDirectoryPath(blocked, false));
        QCOMPARE(int(prompter.messages.size()), 1);
        QVERIFY(prompter.messages.first().text.startsWith(
            "There was a problem While Attempting to Create Directories on Destination Drive."));
        // The prompter is a local object, so its pointer must be withdrawn before it goes out of
        // scope.
        Prompter::setCurrent(nullptr);
    }

    // Inside a send the failure's box is a notice (held by nobody) with the
    // text, icon and caption of the modal one; a second failure while it is
    // open shows nothing more.
    void createDirectoryPathInSendFailure_data() {
        QTest::addColumn<bool>("network");
        QTest::addColumn<QString>("start");
        QTest::newRow("local path under a file")
            << false
            << "There was a problem While Attempting to Create Directories on Destination Drive.";
        QTest::newRow("network path") << true << "You must manually create the path : ";
    }
    // The modal version runs first and its message serves as the pattern for the notice, so text,
    // icon and caption are compared with what CreateDirectoryPath really showed and not with a
    // second copy of the wording.
    void createDirectoryPathInSendFailure() {
        QFETCH(bool, network);
        QFETCH(QString, start);
        AppInfo::Title = QStringLiteral("Tolvane ZNT");
        FakePrompter prompter;
        ScopedPrompter installed(prompter);
        const QString path = network ? QStringLiteral("\\\\nosuchserver-znt\\share\\logs")
                                     : write("blocker", "file") + "/sub";
        QVERIFY(!CreateDirectoryPath(path, false));
        QCOMPARE(prompter.messages.size(), 1);
        // Taking the message out empties the list, so the later check that it is empty proves that
        // the calls inside a send opened no modal box.
        const FakePrompter::Message modal = prompter.messages.takeFirst();
        QVERIFY2(modal.text.startsWith(start), qPrintable(modal.text));

        const QString key = NoticeKey(this, "folder");
        QVERIFY(!CreateDirectoryPathInSend(path, key));
        // The second failure carries the same key while the first notice is still open, and the
        // list of notices must stay at one entry.
        QVERIFY(!CreateDirectoryPathInSend(path, key));
        QVERIFY(prompter.messages.isEmpty());
        QCOMPARE(prompter.noticeTexts(), QStringList{modal.text});
        QCOMPARE(prompter.notices.first().icon, modal.icon);
        QCOMPARE(prompter.notices.first().caption, modal.caption);
        QCOMPARE(prompter.notices.first().key, key);
        const QString made = m_home.filePath("made/in/send");
        QVERIFY(CreateDirectoryPathInSend(made, key));
        QVERIFY(QFileInfo(made).isDir());
        // A successful call adds no notice; the one counted here is still that of the earlier
        // failures.
        QCOMPARE(prompter.notices.size(), 1);
    }

    void makeTempFileName_data() {
        QTest::addColumn<QString>("extension");
        QTest::newRow("ZIP") << "ZIP";
        QTest::newRow("TMP") << "TMP";
        QTest::newRow("MDB") << "MDB";
    }
    // An empty folder argument means the program's own temporary folder, "root/tmp" under
    // TOLVANE_HOME. The result is a name and not a file: nothing exists at that path afterwards,
    // and creating it is left to the caller.
    void makeTempFileName() {
        QFETCH(QString, extension);
        AppInfo::Title = QStringLiteral("Tolvane ZNT");
        const QString name = MakeTempFileName(QString(), extension);
        QVERIFY(!name.isEmpty());
        QCOMPARE(QFileInfo(name).absolutePath(),
                 QFileInfo(m_home.filePath("root/tmp")).absoluteFilePath());
        QVERIFY(GetFileNamePart(name).startsWith("TOL"));
        QVERIFY(name.endsWith("." + extension));
        QVERIFY(!QFile::exists(name));
        // Qt keeps these permissions as one hexadecimal digit each for owner, user, group and
        // others, so 0x0077 picks the last two. The folder must grant neither of them any access.
        QCOMPARE(QFile::permissions(m_home.filePath("root/tmp")) & 0x0077,
                 QFileDevice::Permissions());
        // A second call must give another name although no file exists under the first one.
        QVERIFY(MakeTempFileName(QString(), extension) != name);
    }

    // Only a missing temporary folder of the system is shown in a critical
    // box; a folder the caller names that cannot take the file gives the
    // empty text quietly. Paths lie under a regular file, so that they fail
    // for root too.
    void makeTempFileNameFailures_data() {
        QTest::addColumn<QString>("home");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("box");
        QTest::newRow("named folder missing") << "root"
                                              << "missing/folder" << false;
        QTest::newRow("named folder is a file") << "root"
                                                << "plain.txt" << false;
        QTest::newRow("named folder under a file") << "root"
                                                   << "plain.txt/sub" << false;
        // An empty folder asks for the program's own temporary folder, and with the root placed
        // below a regular file that folder can't be made.
        QTest::newRow("no temporary folder") << "plain.txt/root"
                                             << "" << true;
    }
    void makeTempFileNameFailures() {
        QFETCH(QString, home);
        QFETCH(QString, folder);
        QFETCH(bool, box);
        write("plain.txt", "x");
        FakePrompter prompter;
        Prompter::setCurrent(&prompter);
        // TOLVANE_HOME is process-wide. It is changed for this one call and set back, together
        // with the prompter, before any check, because a failing check leaves the function at once
        // and would carry the wrong root into the next row.
        qputenv("TOLVANE_HOME", m_home.filePath(home).toLocal8Bit());
        const QString name =
            MakeTempFileName(folder.isEmpty() ? QString() : m_home.filePath(folder), "ZIP");
        qputenv("TOLVANE_HOME", m_home.filePath("root").toLocal8Bit());
        Prompter::setCurrent(nullptr);

        QCOMPARE(name, QString());
        QCOMPARE(int(prompter.messages.size()), box ? 1 : 0);
        if (box) {
            QVERIFY(
                prompter.messages.first().text.startsWith("Error getting a temporary file name :"));
            QCOMPARE(prompter.messages.first().icon, PromptIcon::Critical);
        }
        // The helper must not create a folder the caller named, nor harm the plain file that stood
        // in its way.
        QVERIFY(!QFileInfo::exists(m_home.filePath("missing")));
        QVERIFY(QFileInfo(m_home.filePath("plain.txt")).isFile());
    }

    // An empty file gives the same default FileTimes as a missing one, so callers can't read the
    // times of a file without content.
    void fileTimes() {
        QCOMPARE(GetFileTimes(m_home.filePath("missing")), FileTimes());
        QCOMPARE(GetFileTimes(write("empty.bin", QByteArray())), FileTimes());
        const FileTimes times = GetFileTimes(write("t.bin", "x"));
        QVERIFY(times.LastWrite > 0);
        // 100-ns steps since 1601: this century lies above 1.26e17.
        QVERIFY(times.LastWrite > 126000000000000000LL);
    }

    // The fourth argument chooses between copying and moving, and the fifth asks for confirmation.
    // The copy leaves the source in place, the move takes it away, and so the repeated move at the
    // end fails for want of a source.
    void shellFileOperation() {
        const QString source = write("shell/src.txt", "abc");
        const QString target = m_home.filePath("shell/copy.txt");
        QCOMPARE(ShellFileOperation(source, target, "Copying", false, false), 0);
        QVERIFY(QFile::exists(source));
        QCOMPARE(GetFileLength(target), 3.0);
        const QString moved = m_home.filePath("shell/moved.txt");
        QCOMPARE(ShellFileOperation(source, moved, "Moving", true, false), 0);
        QVERIFY(!QFile::exists(source));
        QVERIFY(ShellFileOperation(source, moved, "Moving", true, false) != 0);
    }

    // With confirmation, replacing an existing target is asked first; the
    // The shell's question defaults to Yes.
    void shellFileOperationAsksBeforeReplacing_data() {
        QTest::addColumn<PromptAnswer>("answer");
        QTest::newRow("Yes replaces") << PromptAnswer::Yes;
        QTest::newRow("No keeps the target") << PromptAnswer::No;
    }
    void shellFileOperationAsksBeforeReplacing() {
        QFETCH(PromptAnswer, answer);
        const QString source = write("replace/src.txt", "new");
        // The old target has five bytes and the source three, so the length alone shows at the end
        // which of the two contents is there.
        const QString target = write("replace/old.txt", "older");
        FakePrompter prompter;
        prompter.queueAnswer(answer);
        Prompter::setCurrent(&prompter);
        const qint32 result = ShellFileOperation(source, target, "Copying", false, true);
        Prompter::setCurrent(nullptr);

        QCOMPARE(prompter.texts(), QStringList{"Replace '" + target + "'?"});
        QCOMPARE(prompter.lastMessage().buttons, PromptButtons::YesNo);
        QCOMPARE(prompter.lastMessage().defaultButton, PromptAnswer::Yes);
        const bool replaced = answer == PromptAnswer::Yes;
        // Answering No is reported as ErrFileExists, not as success, so the caller can see that
        // the target was kept.
        QCOMPARE(result, replaced ? 0 : qint32(ErrFileExists));
        QCOMPARE(GetFileLength(target), replaced ? 3.0 : 5.0);
    }

    // A copy or move onto the source itself, however the target is spelled,
    // is refused and keeps the file.
    void shellFileOperationOntoItself_data() {
        QTest::addColumn<QString>("target"); // below the temporary folder
        QTest::addColumn<bool>("move");
        QTest::addColumn<bool>("confirm");
        QTest::newRow("copy, same path") << "self/set.ini" << false << true;
        QTest::newRow("copy, no confirmation") << "self/set.ini" << false << false;
        QTest::newRow("copy, other spelling") << "self/../self/./set.ini" << false << true;
        // A target that is a folder receives the file under its own name, so "self" means
        // "self/set.ini", which is the source again.
        QTest::newRow("copy into its own folder") << "self" << false << false;
        // The path differs as text and leads to the same file through the linked folder, so
        // comparing spellings alone would miss it.
        QTest::newRow("copy through a link") << "link/set.ini" << false << false;
        QTest::newRow("move, same path") << "self/set.ini" << true << false;
    }
    void shellFileOperationOntoItself() {
        QFETCH(QString, target);
        QFETCH(bool, move);
        QFETCH(bool, confirm);
        const QString source = write("self/set.ini", "[General]");
        // An earlier row has left its link behind, and QFile::link fails if the name is already
        // taken. Removing it deletes the link, not the folder it points to.
        QFile::remove(m_home.filePath("link"));
        QVERIFY(QFile::link(m_home.filePath("self"), m_home.filePath("link")));
        FakePrompter prompter;
        // If a question about replacing did come up, it would be answered with Yes and the
        // operation would go on, and the comparison of texts below would show it.
        prompter.queueAnswer(PromptAnswer::Yes); // to any question of replacing
        Prompter::setCurrent(&prompter);
        const qint32 result =
            ShellFileOperation(source, m_home.filePath(target), "Copying", move, confirm);
        Prompter::setCurrent(nullptr);

        QVERIFY(result != 0);
        // "[General]" has nine bytes. Opening the target for writing before noticing that it is
        // the source would leave an empty file here.
        QCOMPARE(QFileInfo(source).size(), 9);
        QCOMPARE(prompter.texts(), QStringList{move ? "Cannot move 'set.ini' onto itself."
                                                    : "Cannot copy 'set.ini' onto itself."});
        QCOMPARE(prompter.lastMessage().icon, PromptIcon::Exclamation);
    }

    // A missing folder for the target is made: asked first with confirm
    // (Yes is the default button), silently without. No, or a folder that
    // cannot be made, leaves the source alone and makes nothing.
    void shellFileOperationMakesAMissingTargetFolder_data() {
        QTest::addColumn<bool>("move");
        QTest::addColumn<bool>("confirm");
        // The column is an int so that -1 can stand for "no question"; other values are cast back
        // to PromptAnswer.
        QTest::addColumn<int>("answer");     // to the question, -1 when none is asked
        QTest::addColumn<QString>("folder"); // below the temporary folder
        QTest::addColumn<bool>("done");
        QTest::newRow("copy, asked, Yes")
            << false << true << int(PromptAnswer::Yes) << "mk/yes/deeper" << true;
        QTest::newRow("copy, asked, No")
            << false << true << int(PromptAnswer::No) << "mk/no/deeper" << false;
        QTest::newRow("copy, not asked") << false << false << -1 << "mk/silent/deeper" << true;
        QTest::newRow("move, not asked") << true << false << -1 << "mk/moved/deeper" << true;
        // Under a plain file: no folder can be made there, also by root.
        QTest::newRow("folder cannot be made")
            << false << false << -1 << "mk/plain.txt/deeper" << false;
    }
    void shellFileOperationMakesAMissingTargetFolder() {
        QFETCH(bool, move);
        QFETCH(bool, confirm);
        QFETCH(int, answer);
        QFETCH(QString, folder);
        QFETCH(bool, done);
        write("mk/plain.txt", "x");
        // Each row has a source named after its tag, so the row that moves its file away doesn't
        // take it from another.
        const QString source = write("mk/src-" + QString(QTest::currentDataTag()) + ".txt", "abc");
        const QString target = m_home.filePath(folder + "/copy.txt");
        FakePrompter prompter;
        if (answer >= 0)
            prompter.queueAnswer(PromptAnswer(answer));
        // The lambda limits the life of the scoped prompter to the operation, while the prompter
        // itself lives on for the checks of what it recorded.
        const qint32 result = [&] {
            const ScopedPrompter scoped(prompter);
            return ShellFileOperation(source, target, "Copying", move, confirm);
        }();

        if (answer >= 0) {
            // The question names the folder to be made, not the file that is to go into it.
            const QString folderPath = QFileInfo(target).absolutePath();
            QCOMPARE(prompter.texts(), QStringList{"The folder '" + folderPath +
                                                   "' does not exist.\n\nDo you want it to be "
                                                   "created?"});
            QCOMPARE(prompter.lastMessage().icon, PromptIcon::Question);
            QCOMPARE(prompter.lastMessage().buttons, PromptButtons::YesNo);
            QCOMPARE(prompter.lastMessage().defaultButton, PromptAnswer::Yes);
            QCOMPARE(prompter.lastMessage().caption, QStringLiteral("Copying"));
        } else {
            QCOMPARE(prompter.texts(), QStringList());
        }
        QCOMPARE(result == 0, done);
        QCOMPARE(GetFileLength(target), done ? 3.0 : -1.0);
        // The source disappears in one case, a move that succeeded; after a refusal it must still
        // be there.
        QCOMPARE(QFile::exists(source), !(move && done));
        if (!done)
            QVERIFY(!QFileInfo::exists(QFileInfo(target).absolutePath()));
    }

    // The operation runs under one progress window with its title, which
    // counts the files done and goes at the end; nothing done, no window.
    void shellFileOperationShowsItsProgress_data() {
        QTest::addColumn<QString>("source"); // below the temporary folder
        QTest::addColumn<bool>("move");
        QTest::addColumn<QList<qint64>>("steps"); // files done, of the last one's count
        QTest::newRow("a file copied") << "progress/one.txt" << false << QList<qint64>{0, 1};
        QTest::newRow("a file moved") << "progress/two.txt" << true << QList<qint64>{0, 1};
        // The folder holds three files, one of them in a subfolder, and the count covers them all:
        // the window starts at 0 and goes up by one for each file.
        QTest::newRow("a folder copied") << "progress/folder" << false << QList<qint64>{0, 1, 2, 3};
        QTest::newRow("a missing source") << "progress/missing.txt" << false << QList<qint64>{};
    }
    void shellFileOperationShowsItsProgress() {
        QFETCH(QString, source);
        QFETCH(bool, move);
        QFETCH(QList<qint64>, steps);
        // The files are written anew for each row because the row that moves "two.txt" takes it
        // away.
        write("progress/one.txt", "1");
        write("progress/two.txt", "2");
        write("progress/folder/a.txt", "a");
        write("progress/folder/b.txt", "b");
        write("progress/folder/sub/c.txt", "c");
        // The tag makes a target of its own for each row, such as "a-file-copied". A target left
        // by another row would change what the operation does.
        const QString target =
            m_home.filePath("progress/out/" + QString(QTest::currentDataTag()).replace(' ', '-'));
        FakePrompter prompter;
        {
            const ScopedPrompter scoped(prompter);
            ShellFileOperation(m_home.filePath(source), target, "Backing up", move, false);
        }

        if (steps.isEmpty()) {
            QCOMPARE(prompter.progresses.size(), 0);
            return;
        }
        QCOMPARE(prompter.progresses.size(), 1);
        const FakePrompter::Progress& shown = prompter.progresses.first();
        QCOMPARE(shown.title, QStringLiteral("Backing up"));
        QList<QPair<qint64, qint64>> expected;
        // Each step is recorded with the total beside it, so the folder row expects the pairs
        // (0,3), (1,3), (2,3) and (3,3).
        for (qint64 done : steps)
            expected.append({done, steps.last()});
        QCOMPARE(shown.steps, expected);
        QVERIFY(!shown.open);
    }

    // A copy takes regular files only (also behind a link), each opened
    // without waiting: a named pipe (which would hold the copy), a device
    // (which reads without end) or such a thing inside a folder fails it as a
    // missing source does, before anything is shown, made or replaced.
    void shellFileOperationCopiesRegularFilesOnly_data() {
        QTest::addColumn<QString>("kind"); // of the source
        QTest::addColumn<bool>("targetThere");
        QTest::addColumn<qint32>("expected");
        QTest::newRow("regular file") << "file" << false << qint32(0);
        QTest::newRow("link to a regular file") << "link" << true << qint32(0);
        QTest::newRow("missing") << "missing" << true << qint32(ErrFileNotFound);
        QTest::newRow("named pipe") << "fifo" << false << qint32(ErrPathFileAccess);
        QTest::newRow("named pipe, target there") << "fifo" << true << qint32(ErrPathFileAccess);
        QTest::newRow("link to /dev/zero") << "/dev/zero" << false << qint32(ErrPathFileAccess);
        QTest::newRow("folder holding a named pipe")
            << "folder" << false << qint32(ErrPathFileAccess);
        // The write fails past the file-size limit, as on a full disk.
        QTest::newRow("file beyond the room left") << "big" << true << qint32(ErrPathFileAccess);
    }
    void shellFileOperationCopiesRegularFilesOnly() {
        QFETCH(QString, kind);
        QFETCH(bool, targetThere);
        QFETCH(qint32, expected);
        const QString folder = m_home.filePath("only-regular");
        // The rows share this folder and the names "source" and "target", so it is cleared first;
        // the source of one row might otherwise be a pipe left by another.
        QDir(folder).removeRecursively();
        const QString plain = write("only-regular/plain.txt", "copied");
        QString source = folder + "/source";
        std::unique_ptr<NotAFile> notAFile;
        if (kind == "file") {
            source = plain;
        } else if (kind == "big") {
            // resize sets the length to 2 MiB without writing data. It happens before the limit of
            // 1 MiB is set, which would forbid a file of this size.
            QFile big(source);
            QVERIFY(big.open(QIODevice::WriteOnly) && big.resize(2 << 20));
        } else if (kind == "link") {
            QVERIFY(QFile::link(plain, source));
        } else if (kind == "folder") {
            // A regular file lies beside the pipe, so the row shows that one unsuitable entry
            // stops the whole folder and not just its own copy.
            write("only-regular/source/a.txt", "a");
            notAFile = std::make_unique<NotAFile>(source + "/pipe", "fifo");
        } else if (kind != "missing") {
            notAFile = std::make_unique<NotAFile>(source, kind);
        }
        // The pointer stays null for the kinds made of ordinary files or nothing at all, so it has
        // to be tested before use here and below.
        QVERIFY(!notAFile || notAFile->IsPlaced());
        const QString target = folder + "/target";
        if (targetThere)
            write("only-regular/target", "older");

        const auto outcome = BoundedCall::Run([&] {
            // Were a device copied, the file-size limit would end the copy.
            ::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{1 << 20, 1 << 20};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
                return false;
            // The prompter lives inside the bounded call, so what it recorded is judged there too
            // and comes out as part of the single true or false.
            FakePrompter prompter;
            const ScopedPrompter scoped(prompter);
            const qint32 result = ShellFileOperation(source, target, "Copying", false, false);
            if (result != expected)
                return false;
            if (result == 0)
                return ReadWholeFile(target) == "copied" && prompter.progresses.size() == 1;
            // No half copy is left in the target's place.
            if (kind == "big")
                return !QFileInfo::exists(target);
            // A refusal shows nothing and leaves an older target as it was. Without one,
            // ReadWholeFile gives the empty text for the missing file, which is the value compared
            // here. The oversized file is handled before this, since its failure comes during the
            // copy, after the old target has been given up.
            return prompter.texts().isEmpty() && prompter.progresses.isEmpty() &&
                   ReadWholeFile(target) == (targetThere ? "older" : "");
        });
        QCOMPARE(OutcomeName(outcome), "true");
        QVERIFY(!notAFile || notAFile->StillInPlace());
        QVERIFY(kind == "missing" || QFileInfo::exists(source));
        // An empty text from ReadWholeFile could also come from an empty file or a folder, so the
        // absence of the target is checked directly.
        if (expected != 0 && (!targetThere || kind == "big"))
            QVERIFY(!QFileInfo::exists(target));
    }

    // The rows fit a square around (5, 5) that reaches 5 to each side, so both coordinates run
    // from 0 to 10 with the edges included. The point (10, 10) is inside although it lies about
    // 7.07 from the centre, so this is no test of distance.
    void pointInRectangle_data() {
        QTest::addColumn<float>("x");
        QTest::addColumn<float>("y");
        QTest::addColumn<bool>("inside");
        QTest::newRow("corner") << 10.0f << 10.0f << true;
        QTest::newRow("beyond edge") << 10.5f << 10.0f << false;
        QTest::newRow("centre") << 5.0f << 5.0f << true;
        QTest::newRow("other corner") << 0.0f << 0.0f << true;
        QTest::newRow("below") << 5.0f << -0.1f << false;
    }
    void pointInRectangle() {
        QFETCH(float, x);
        QFETCH(float, y);
        QFETCH(bool, inside);
        QCOMPARE(PointInRectangle(x, y, 5, 5, 5), inside);
    }

    // The flag is set before the wait begins, so a wait that reacted merely to a later change
    // would run its full 30 seconds. The bound of 10 seconds leaves room for a slow machine and is
    // still clearly below that.
    void waitSecondsCancelled() {
        CancelFlag cancel;
        cancel.Set();
        QElapsedTimer timer;
        timer.start();
        QCoro::waitFor(WaitSeconds(30, cancel));
        QVERIFY(timer.elapsed() < 10000);
    }

    void scramblePassword_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("letters") << "Secret";
        QTest::newRow("symbols") << "p@ss w0rd!{}";
        QTest::newRow("high bytes") << QString::fromUtf8("é€ÿ");
        QTest::newRow("empty") << "";
    }
    // Scrambling with true twice gives the text back, so one function serves both directions. With
    // false the text is turned to capitals on the way in: "Secret" comes back as "SECRET". The row
    // with high bytes also needs "Ÿ", the capital of "ÿ", to survive the round trip.
    void scramblePassword() {
        QFETCH(QString, text);
        const QString scrambled = ScramblePassword(text, true);
        // The empty text has nothing to scramble and stays equal to itself, so the check for a
        // difference leaves it out.
        if (!text.isEmpty())
            QVERIFY(scrambled != text);
        QCOMPARE(ScramblePassword(scrambled, true), text);
        QCOMPARE(ScramblePassword(ScramblePassword(text, false), true), text.toUpper());
    }

    // An error number of 0 gives the short sentence without a description, and blanks around the
    // given text are dropped. The message is returned in both calls; the last argument decides
    // whether it is also shown, so one box is counted after two calls.
    void reportError() {
        FakePrompter prompter;
        Prompter::setCurrent(&prompter);
        QCOMPARE(ReportError("  opening  ", 0, true),
                 QStringLiteral("There was a problem opening"));
        QCOMPARE(ReportError("opening", ErrFileNotFound, false),
                 QStringLiteral("There was a problem opening and the error's description was "
                                "reported as : \n\n\"File not found\" (53)"));
        QCOMPARE(int(prompter.messages.size()), 1);
        QCOMPARE(prompter.messages.first().icon, PromptIcon::Exclamation);
        Prompter::setCurrent(nullptr);
    }
};

// This main provides a QCoreApplication without a window system. That is enough for the event loop
// which waitFor needs, and the tests that expect boxes have them recorded by the FakePrompter.
QTEST_GUILESS_MAIN(FileHelpersTest)
#include "tst_filehelpers.moc"
