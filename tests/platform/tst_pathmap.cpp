/*
 * Checks how PathMap turns Windows paths into local ones and finds existing files whose names
 * differ in letter case. Mappings go through a SettingsStore whose database lies in the temporary
 * folder; the case search is a static function that works on files made by makeFile(). The last
 * tests set a folder's modification time and count how often the folder is opened, to show that a
 * listing is reused but does not go stale.
 */
#include "platform/PathMap.h"
#include "platform/SettingsStore.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

using Mappings = QMap<QString, QString>;

class TestPathMap : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void toLocal_data();
    void toLocal();
    void mappingsAreStoredNormalised();
    void mappingsRefuseWhatCannotBeStored();
    void findExistingCaseInsensitive_data();
    void findExistingCaseInsensitive();
    void findExistingRelativePath();
    void toExistingLocalFindsPlayoutFile();
    void namesFollowTheFolder_data();
    void namesFollowTheFolder();
    void missingNamesListTheFolderOnce();

private:
    QString makeFile(const QString& relative) const;

    // Members are destroyed in reverse order, so the map goes before the store it was given, and
    // the store before the folder that holds its database.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<SettingsStore> m_store;
    std::unique_ptr<PathMap> m_map;
};

void TestPathMap::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    qputenv("TOLVANE_HOME", QFile::encodeName(m_dir->path()));
    m_store = std::make_unique<SettingsStore>(m_dir->filePath(QStringLiteral("settings.db")));
    m_map = std::make_unique<PathMap>(m_store.get());
}

void TestPathMap::cleanup() {
    // Without these resets the next init() would replace m_dir first and delete the folder under a
    // store that is still in use.
    m_map.reset();
    m_store.reset();
    m_dir.reset();
}

// Creates the parent folders too and empties a file that already exists. A new entry also moves
// the folder's modification time, so tests that depend on that time set it after calling this.
QString TestPathMap::makeFile(const QString& relative) const {
    const QString path = m_dir->filePath(relative);
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    return path;
}

void TestPathMap::toLocal_data() {
    QTest::addColumn<Mappings>("mappings");
    QTest::addColumn<QString>("windowsPath");
    QTest::addColumn<QString>("expected");
    const Mappings drive{{QStringLiteral("C:"), QStringLiteral("/data/c")}};
    const Mappings share{{QStringLiteral("\\\\Server\\Share"), QStringLiteral("/mnt/share")}};
    const Mappings nested{{QStringLiteral("C:"), QStringLiteral("/c")},
                          {QStringLiteral("C:\\Playout"), QStringLiteral("/playout")}};
    QTest::newRow("drive") << drive << "C:\\Playout\\Now.txt"
                           << "/data/c/Playout/Now.txt";
    // The prefix is matched without regard to letter case or kind of slash, but the rest keeps its
    // spelling: "playout" stays lower case because toLocal() does not correct it from the disk.
    QTest::newRow("drive letter case and slashes") << drive << "c:/playout\\now.txt"
                                                   << "/data/c/playout/now.txt";
    QTest::newRow("drive alone") << drive << "C:"
                                 << "/data/c";
    QTest::newRow("drive root") << drive << "C:\\"
                                << "/data/c";
    // A path without a separator after the colon is taken from the drive's root.
    QTest::newRow("drive relative") << drive << "C:now.txt"
                                    << "/data/c/now.txt";
    QTest::newRow("doubled separators") << drive << "C:\\\\a\\\\b"
                                        << "/data/c/a/b";
    QTest::newRow("share") << share << "\\\\server\\SHARE\\dir\\f.txt"
                           << "/mnt/share/dir/f.txt";
    QTest::newRow("share with slashes") << share << "//server/share/f.txt"
                                        << "/mnt/share/f.txt";
    // "shared" only begins with "share", so the mapping must not apply. The path then just has its
    // separators turned.
    QTest::newRow("share matches whole levels") << share << "\\\\server\\shared\\f.txt"
                                                << "//server/shared/f.txt";
    QTest::newRow("longest prefix") << nested << "c:\\playout\\x.txt"
                                    << "/playout/x.txt";
    // "C:\Playout" ends in the middle of the level "PlayoutOld", so it does not count and the
    // mapping for "C:" takes over.
    QTest::newRow("shorter prefix for other folder") << nested << "C:\\PlayoutOld\\x.txt"
                                                     << "/c/PlayoutOld/x.txt";
    QTest::newRow("folder with trailing slash")
        << Mappings{{QStringLiteral("D:"), QStringLiteral("/d/")}} << "D:\\a"
        << "/d/a";
    // Joining "/" and "/a/b" must not give "//a/b".
    QTest::newRow("folder is the root")
        << Mappings{{QStringLiteral("D:"), QStringLiteral("/")}} << "D:\\a\\b"
        << "/a/b";
    // An unmapped drive keeps its letter; only the backslashes are turned.
    QTest::newRow("unmapped drive") << drive << "D:\\x\\y.txt"
                                    << "D:/x/y.txt";
    QTest::newRow("no prefix") << drive << "Playout\\now.txt"
                               << "Playout/now.txt";
    QTest::newRow("linux path") << drive << "/home/me/now.txt"
                                << "/home/me/now.txt";
    QTest::newRow("empty") << drive << ""
                           << "";
}

void TestPathMap::toLocal() {
    // The alias is needed here: the comma in QMap<QString, QString> would split the macro's
    // arguments.
    QFETCH(Mappings, mappings);
    QFETCH(QString, windowsPath);
    QFETCH(QString, expected);
    for (auto it = mappings.cbegin(); it != mappings.cend(); ++it)
        QVERIFY(m_map->setMapping(it.key(), it.value()));
    QCOMPARE(m_map->toLocal(windowsPath), expected);
}

// Keys lose a trailing separator and get backslashes, so "//srv/share/" becomes "\\srv\share".
// Letter case is kept in both key and folder, which matters for the folder on a case-sensitive
// file system.
void TestPathMap::mappingsAreStoredNormalised() {
    QVERIFY(m_map->setMapping(QStringLiteral("c:\\"), QStringLiteral("/Data/MixedCase")));
    QVERIFY(m_map->setMapping(QStringLiteral("//srv/share/"), QStringLiteral("/mnt/s")));
    const Mappings expected{{QStringLiteral("c:"), QStringLiteral("/Data/MixedCase")},
                            {QStringLiteral("\\\\srv\\share"), QStringLiteral("/mnt/s")}};
    QCOMPARE(m_map->mappings(), expected);
    // The values live in the settings store, where other programs see them.
    const auto stored = m_store->readValue(
        HKEY_LOCAL_MACHINE, QStringLiteral("software\\tolvane\\pathmap"), QStringLiteral("C:"));
    // A failed check returns from the test, so the next line dereferences only a value that is
    // there.
    QVERIFY(stored);
    // The stored bytes are the bare text, with no terminating zero counted in.
    QCOMPARE(stored->data, QByteArray("/Data/MixedCase"));

    // "C:" meets the stored "c:" and replaces its folder rather than adding a second entry; the
    // key keeps its first spelling.
    QVERIFY(m_map->setMapping(QStringLiteral("C:"), QStringLiteral("/other")));
    QVERIFY(m_map->removeMapping(QStringLiteral("\\\\SRV\\SHARE")));
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    QCOMPARE(m_map->mappings(), (Mappings{{QStringLiteral("c:"), QStringLiteral("/other")}}));
}

void TestPathMap::mappingsRefuseWhatCannotBeStored() {
    QVERIFY(!m_map->setMapping(QString(), QStringLiteral("/x")));
    QVERIFY(!m_map->setMapping(QStringLiteral("  "), QStringLiteral("/x")));
    // U+0100 makes the folder unfit for storing. It is refused outright, since a substituted
    // character would quietly name a different folder.
    QVERIFY(!m_map->setMapping(QStringLiteral("C:"), QStringLiteral("/data/\u0100")));
    QVERIFY(m_map->mappings().isEmpty());
}

void TestPathMap::findExistingCaseInsensitive_data() {
    QTest::addColumn<QString>("asked");    // below the temporary folder
    QTest::addColumn<QString>("expected"); // below it; empty: the asked path unchanged
    QTest::newRow("spelled right") << "Playout/NowPlaying/Current.TXT"
                                   << "Playout/NowPlaying/Current.TXT";
    QTest::newRow("every level in other case") << "PLAYOUT/nowplaying/current.txt"
                                               << "Playout/NowPlaying/Current.TXT";
    QTest::newRow("only the file") << "Playout/NowPlaying/CURRENT.txt"
                                   << "Playout/NowPlaying/Current.TXT";
    QTest::newRow("folder") << "playout/NOWPLAYING"
                            << "Playout/NowPlaying";
    // When any level is missing the asked path comes back as it was, not corrected halfway:
    // "playout/nowplaying" stays in lower case here.
    QTest::newRow("missing file") << "playout/nowplaying/gone.txt"
                                  << "";
    QTest::newRow("missing folder") << "playout/gone/current.txt"
                                    << "";
}

void TestPathMap::findExistingCaseInsensitive() {
    QFETCH(QString, asked);
    QFETCH(QString, expected);
    makeFile(QStringLiteral("Playout/NowPlaying/Current.TXT"));
    const QString askedPath = m_dir->filePath(asked);
    const QString result = PathMap::findExistingCaseInsensitive(askedPath);
    QCOMPARE(result, expected.isEmpty() ? askedPath : m_dir->filePath(expected));
}

// A relative path is searched from the current folder, and the result stays relative.
void TestPathMap::findExistingRelativePath() {
    makeFile(QStringLiteral("Sub/File.txt"));
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_dir->path()));
    const QString result = PathMap::findExistingCaseInsensitive(QStringLiteral("sub/file.TXT"));
    // The current folder belongs to the whole process, so it is put back before the comparison,
    // which returns from the test on failure.
    QDir::setCurrent(before);
    QCOMPARE(result, QStringLiteral("Sub/File.txt"));
}

void TestPathMap::toExistingLocalFindsPlayoutFile() {
    const QString real = makeFile(QStringLiteral("C/Playout/Now.txt"));
    QVERIFY(m_map->setMapping(QStringLiteral("C:"), m_dir->filePath(QStringLiteral("C"))));
    // Both steps in one call: the mapping gives C/PLAYOUT/NOW.TXT below the temporary folder, then
    // the case search finds C/Playout/Now.txt.
    QCOMPARE(m_map->toExistingLocal(QStringLiteral("C:\\PLAYOUT\\NOW.TXT")), real);
}

namespace {

// Sets a folder's modification time, in whole seconds since the epoch.
bool SetFolderTime(const QString& folder, qint64 seconds) {
    const timespec time{time_t(seconds), 0};
    // The first entry is the access time, the second the modification time. Zero nanoseconds
    // imitate a file system that keeps whole seconds.
    const timespec times[2] = {time, time};
    return ::utimensat(AT_FDCWD, QFile::encodeName(folder).constData(), times, 0) == 0;
}

// How many times the folder is opened (listed) while `work` runs. Closes are
// watched too: inotify merges an event with an unread one just like it.
int FolderOpenings(const QString& folder, const std::function<void()>& work) {
    // Non-blocking, so that the read loop below ends once the queue is empty instead of waiting
    // for more events.
    const int watcher = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watcher < 0 || ::inotify_add_watch(watcher, QFile::encodeName(folder).constData(),
                                           IN_OPEN | IN_CLOSE_NOWRITE) < 0) {
        if (watcher >= 0)
            ::close(watcher);
        // Cannot be mistaken for a count, so a watch that failed makes the caller's comparison
        // fail.
        return -1;
    }
    // The watch is already in place, and the kernel queues the events until they are read
    // afterwards.
    work();
    int openings = 0;
    // Aligned because the buffer is read through inotify_event pointers.
    alignas(inotify_event) char buffer[4096];
    for (ssize_t got; (got = ::read(watcher, buffer, sizeof buffer)) > 0;) {
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            // An event on the folder itself carries no name. Opening a file inside the folder is
            // reported with the name, so its length is above zero and it is not counted.
            if ((event->mask & IN_OPEN) && event->len == 0)
                ++openings;
            // Records vary in length: the fixed part is followed by len bytes of name, padding
            // included.
            at += ssize_t(sizeof(inotify_event)) + event->len;
        }
    }
    ::close(watcher);
    return openings;
}

} // namespace

// A name looked up in other letter case follows the folder's entries as they
// change, also when the change leaves the folder's modification time as it
// was (file systems that keep it in whole seconds).
void TestPathMap::namesFollowTheFolder_data() {
    QTest::addColumn<bool>("settled");  // the folder's time lies well in the past
    QTest::addColumn<bool>("adding");   // else removing
    QTest::addColumn<bool>("timeKept"); // the change leaves the folder's time
    QTest::newRow("added to a settled folder") << true << true << false;
    QTest::newRow("removed from a settled folder") << true << false << false;
    // Here the time is put back after the change, so comparing times alone could not reveal it.
    // The lookup must not rely on a listing whose folder time is this recent.
    QTest::newRow("added within the time's step") << false << true << true;
    QTest::newRow("removed within the time's step") << false << false << true;
}

void TestPathMap::namesFollowTheFolder() {
    QFETCH(bool, settled);
    QFETCH(bool, adding);
    QFETCH(bool, timeKept);
    const QString file = m_dir->filePath(QStringLiteral("Carts/Cst00007.Wav"));
    const QString asked = m_dir->filePath(QStringLiteral("Carts/CST00007.WAV"));
    // Makes sure the folder exists and is not empty in the adding rows too.
    makeFile(QStringLiteral("Carts/Other.wav"));
    if (!adding)
        makeFile(QStringLiteral("Carts/Cst00007.Wav"));
    const QString folder = m_dir->filePath(QStringLiteral("Carts"));
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const qint64 folderTime = settled ? now - 60 : now;
    // Set after the files are made, because making them moves the time.
    QVERIFY(SetFolderTime(folder, folderTime));

    // This lookup comes before the change so that any remembered listing is the old one. In the
    // adding rows the file is still missing, so the asked path comes back.
    QCOMPARE(PathMap::findExistingCaseInsensitive(asked), adding ? asked : file);
    if (adding)
        makeFile(QStringLiteral("Carts/Cst00007.Wav"));
    else
        QVERIFY(QFile::remove(file));
    if (timeKept)
        QVERIFY(SetFolderTime(folder, folderTime));
    QCOMPARE(PathMap::findExistingCaseInsensitive(asked), adding ? file : asked);
}

// Looking up many missing files of one settled folder lists it once.
void TestPathMap::missingNamesListTheFolderOnce() {
    for (int n = 1; n <= 200; ++n)
        makeFile(QStringLiteral("Carts/CST%1.WAV").arg(n, 5, 10, QLatin1Char('0')));
    const QString folder = m_dir->filePath(QStringLiteral("Carts"));
    // Sixty seconds back, so that the folder counts as settled and its listing may be reused. It
    // must follow the loop, as each new file moves the time.
    QVERIFY(SetFolderTime(folder, QDateTime::currentSecsSinceEpoch() - 60));
    const int openings = FolderOpenings(folder, [&] {
        for (int n = 1; n <= 50; ++n) {
            const QString missing =
                folder + QStringLiteral("/CST%1.RTF").arg(n, 5, 10, QLatin1Char('0'));
            // On failure this returns from the lambda only; the test is marked as failed, but the
            // count is still taken.
            QCOMPARE(PathMap::findExistingCaseInsensitive(missing), missing);
        }
    });
    // Fifty lookups share one listing. A lookup that listed the folder each time would give 50,
    // and a failed watch gives -1.
    QCOMPARE(openings, 1);
}

QTEST_GUILESS_MAIN(TestPathMap)
#include "tst_pathmap.moc"
