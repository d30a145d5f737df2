/*
 * Checks opening, reading and appending by name against plain files, missing names, links, folders
 * and the special objects that NotAFile puts in place. The tests share one temporary folder and
 * mostly one name in it, which init() clears before each row. Calls on special objects run inside
 * BoundedCall::Run and hand back a single bool; afterwards the test checks that the object still
 * stands and, where it tried to write, that no bytes arrived. Result enums travel through the data
 * tables as int and are cast back to int for comparing.
 */
#include "BoundedCall.h"
#include "NotAFile.h"
#include "platform/RegularFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// The open mode is a column type in the data tables below, so Qt's meta-type system has to know
// it.
Q_DECLARE_METATYPE(QIODevice::OpenMode)

// Files opened, read whole and appended to only when they are regular files,
// without ever waiting on what stands at their name.
class TestRegularFile : public QObject {
    Q_OBJECT

private:
    // Lives as long as the test object, so anything made under a name other than "file" stays for
    // the tests that follow.
    QTemporaryDir m_dir;

    QString path(const QString& name = QStringLiteral("file")) const {
        return m_dir.filePath(name);
    }
    // True when every byte was accepted. The file closes on return, which flushes it before the
    // caller goes on.
    static bool write(const QString& at, const QByteArray& bytes) {
        QFile file(at);
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
               file.write(bytes) == bytes.size();
    }
    // A file that can't be opened gives "(none)", so it can't be mistaken for an existing empty
    // file.
    static QByteArray content(const QString& at) {
        QFile file(at);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(none)");
    }

private slots:
    void init() {
        QVERIFY(m_dir.isValid());
        // Runs before every data row. The result is ignored because there is often nothing to
        // remove; a folder isn't removed by this, so a test that makes one under this name has to
        // clear it.
        QFile::remove(path());
    }

    void openRefusesWhatIsNoRegularFile_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QIODevice::OpenMode>("mode");
        QTest::addColumn<bool>("create");
        const QList<std::pair<const char*, QIODevice::OpenMode>> modes{
            {"read", QIODevice::ReadOnly},
            {"write", QIODevice::WriteOnly | QIODevice::Truncate},
            {"append", QIODevice::WriteOnly | QIODevice::Append},
            {"read and write", QIODevice::ReadWrite},
        };
        for (const QString& kind : NotAFile::Kinds()) {
            for (const auto& [name, mode] : modes) {
                QTest::addRow("%s, %s", qPrintable(kind), name) << kind << mode << false;
                // ReadWrite contains the WriteOnly bit, so three of the four modes get a second
                // row, which makes seven rows for each kind.
                if (mode.testFlag(QIODevice::WriteOnly))
                    QTest::addRow("%s, %s, made when missing", qPrintable(kind), name)
                        << kind << mode << true;
            }
        }
    }
    void openRefusesWhatIsNoRegularFile() {
        QFETCH(QString, kind);
        QFETCH(QIODevice::OpenMode, mode);
        QFETCH(bool, create);
        NotAFile notAFile(path(), kind);
        QVERIFY(notAFile.IsPlaced());
        // The lambda reports through its return value because QVERIFY and QCOMPARE leave with a
        // plain return, which a lambda returning bool can't do.
        const auto outcome = BoundedCall::Run([&] {
            QFile file(path());
            const RegularFileOpen opened = OpenRegularFile(
                file, mode, create ? RegularFileCreate::WhenMissing : RegularFileCreate::Never);
            // Should the open succeed against expectation, this write gives the Received() check
            // below something to find.
            if (file.isOpen())
                file.write("written");
            return opened == RegularFileOpen::NotRegular && !file.isOpen();
        });
        QCOMPARE(OutcomeName(outcome), "true");
        QVERIFY(notAFile.StillInPlace());
        QCOMPARE(notAFile.Received(), QByteArray());
    }

    void missingFile_data() {
        QTest::addColumn<bool>("create");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("expected");
        QTest::newRow("not made") << false << "file" << int(RegularFileOpen::Missing);
        QTest::newRow("made") << true << "file" << int(RegularFileOpen::Opened);
        QTest::newRow("missing folder, not made")
            << false << "no/such/file" << int(RegularFileOpen::Missing);
        // Permission to create covers the file alone: the folders "no/such" are not made, so the
        // answer stays Missing.
        QTest::newRow("missing folder, cannot be made")
            << true << "no/such/file" << int(RegularFileOpen::Missing);
        QTest::newRow("empty name") << true << "" << int(RegularFileOpen::Missing);
    }
    void missingFile() {
        QFETCH(bool, create);
        QFETCH(QString, name);
        QFETCH(int, expected);
        // path("") would name the temporary folder itself, so the empty name is passed as a null
        // string. The exists() check below excludes it for the same reason.
        QFile file(name.isEmpty() ? QString() : path(name));
        const RegularFileOpen opened =
            OpenRegularFile(file, QIODevice::WriteOnly | QIODevice::Append,
                            create ? RegularFileCreate::WhenMissing : RegularFileCreate::Never);
        QCOMPARE(int(opened), expected);
        QCOMPARE(file.isOpen(), opened == RegularFileOpen::Opened);
        QCOMPARE(QFile::exists(path(name)) && !name.isEmpty(), opened == RegularFileOpen::Opened);
    }

    void writeModes_data() {
        QTest::addColumn<QIODevice::OpenMode>("mode");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("append") << QIODevice::OpenMode(QIODevice::WriteOnly | QIODevice::Append)
                                << QByteArray("old text\nnew");
        QTest::newRow("truncate") << QIODevice::OpenMode(QIODevice::WriteOnly | QIODevice::Truncate)
                                  << QByteArray("new");
        // QFile on its own truncates when opened with WriteOnly alone. Here the old bytes must
        // stay: "new" covers the first three of "old text\n", leaving "new text\n".
        QTest::newRow("overwrite in place")
            << QIODevice::OpenMode(QIODevice::WriteOnly) << QByteArray("new text\n");
    }
    void writeModes() {
        QFETCH(QIODevice::OpenMode, mode);
        QFETCH(QByteArray, expected);
        QVERIFY(write(path(), "old text\n"));
        {
            // The inner scope closes the file, so the bytes are on disk before content() reads
            // them.
            QFile file(path());
            QCOMPARE(OpenRegularFile(file, mode, RegularFileCreate::WhenMissing),
                     RegularFileOpen::Opened);
            QCOMPARE(file.write("new"), 3);
        }
        QCOMPARE(content(path()), expected);
    }

    void linkToRegularFileOpens() {
        QVERIFY(write(path(QStringLiteral("target")), "behind a link"));
        // The link stands at path(), and both calls below must follow it and judge the target.
        QVERIFY(QFile::link(path(QStringLiteral("target")), path()));
        QByteArray bytes;
        QCOMPARE(ReadRegularFile(path(), 100, bytes), RegularFileRead::Read);
        QCOMPARE(bytes, QByteArray("behind a link"));
        QVERIFY(IsRegularFile(path()));
    }

    void readWhole_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<int>("expected");
        QTest::newRow("empty") << QByteArray() << qint64(10) << int(RegularFileRead::Read);
        QTest::newRow("below the limit")
            << QByteArray("abc") << qint64(10) << int(RegularFileRead::Read);
        // The limit is inclusive: 10 bytes with a limit of 10 are read, 11 are too large.
        QTest::newRow("at the limit")
            << QByteArray(10, 'x') << qint64(10) << int(RegularFileRead::Read);
        QTest::newRow("one byte over")
            << QByteArray(11, 'x') << qint64(10) << int(RegularFileRead::TooLarge);
        // 300 * 1024 is 307200 bytes, so the same edge is tried on a large file: 307200 passes and
        // 307201 fails.
        QTest::newRow("many pieces at the limit")
            << QByteArray(300 * 1024, 'y') << qint64(300 * 1024) << int(RegularFileRead::Read);
        QTest::newRow("many pieces, over") << QByteArray(300 * 1024 + 1, 'y') << qint64(300 * 1024)
                                           << int(RegularFileRead::TooLarge);
    }
    void readWhole() {
        QFETCH(QByteArray, content);
        QFETCH(qint64, limit);
        QFETCH(int, expected);
        QVERIFY(write(path(), content));
        // Starts filled to show that a read replaces the old content, and that a refused one
        // leaves it empty rather than holding the first part of the file.
        QByteArray bytes("left over");
        QCOMPARE(int(ReadRegularFile(path(), limit, bytes)), expected);
        QCOMPARE(bytes, expected == int(RegularFileRead::Read) ? content : QByteArray());
    }

    void readWholeRefuses_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("expected");
        for (const QString& kind : NotAFile::Kinds())
            QTest::newRow(qPrintable(kind)) << kind << int(RegularFileRead::NotRegular);
        QTest::newRow("missing") << QString() << int(RegularFileRead::Missing);
        // A folder is not one of the NotAFile kinds, so the test makes it itself; the null kind
        // above places nothing.
        QTest::newRow("folder") << QStringLiteral("folder") << int(RegularFileRead::NotRegular);
    }
    void readWholeRefuses() {
        QFETCH(QString, kind);
        QFETCH(int, expected);
        std::unique_ptr<NotAFile> notAFile;
        if (kind == QLatin1String("folder"))
            QVERIFY(QDir().mkpath(path()));
        else if (!kind.isEmpty()) {
            notAFile = std::make_unique<NotAFile>(path(), kind);
            QVERIFY(notAFile->IsPlaced());
            // With text sent beforehand, a read that got through could return something, and the
            // check for empty bytes would fail.
            notAFile->Send("typed at the far end\n");
        }
        const auto outcome = BoundedCall::Run([&] {
            QByteArray bytes("left over");
            return int(ReadRegularFile(path(), 1024, bytes)) == expected && bytes.isEmpty() &&
                   !IsRegularFile(path());
        });
        QCOMPARE(OutcomeName(outcome), "true");
        if (notAFile)
            QVERIFY(notAFile->StillInPlace());
        // init() can't remove a folder with QFile::remove, so it is cleared here. For the other
        // rows there is no folder at path() and this does nothing.
        QDir(path()).removeRecursively();
    }

    void append_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("appended");
        QTest::newRow("missing file, made") << QString() << true;
        QTest::newRow("regular file") << QStringLiteral("file") << true;
        for (const QString& kind : NotAFile::Kinds())
            QTest::newRow(qPrintable(kind)) << kind << false;
    }
    void append() {
        QFETCH(QString, kind);
        QFETCH(bool, appended);
        std::unique_ptr<NotAFile> notAFile;
        if (kind == QLatin1String("file"))
            QVERIFY(write(path(), "first\n"));
        else if (!kind.isEmpty()) {
            notAFile = std::make_unique<NotAFile>(path(), kind);
            QVERIFY(notAFile->IsPlaced());
        }
        // The outcome is the call's own result: true for a missing or a regular file, false for
        // each special kind.
        const auto outcome =
            BoundedCall::Run([&] { return AppendToRegularFile(path(), "line\n"); });
        QCOMPARE(OutcomeName(outcome), appended ? "true" : "false");
        if (notAFile) {
            QVERIFY(notAFile->StillInPlace());
            QCOMPARE(notAFile->Received(), QByteArray());
        } else {
            // A missing file is made with just the new line; an existing one keeps "first\n" and
            // gets the line after it.
            QCOMPARE(content(path()),
                     kind.isEmpty() ? QByteArray("line\n") : QByteArray("first\nline\n"));
        }
    }

    void appendIntoMissingFolderFails() {
        QVERIFY(!AppendToRegularFile(path(QStringLiteral("no/such/file")), "line\n"));
        // The failed append must not leave part of the missing path behind either.
        QVERIFY(!QFile::exists(path(QStringLiteral("no"))));
    }
};

// Runs on QCoreApplication, so no display is needed. The moc include after it is required because
// a Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestRegularFile)
#include "tst_regularfile.moc"
