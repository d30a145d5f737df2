#include "platform/PathMap.h"
#include "platform/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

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

private:
    QString makeFile(const QString& relative) const;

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
    m_map.reset();
    m_store.reset();
    m_dir.reset();
}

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
    QTest::newRow("drive letter case and slashes") << drive << "c:/playout\\now.txt"
                                                   << "/data/c/playout/now.txt";
    QTest::newRow("drive alone") << drive << "C:"
                                 << "/data/c";
    QTest::newRow("drive root") << drive << "C:\\"
                                << "/data/c";
    QTest::newRow("drive relative") << drive << "C:now.txt"
                                    << "/data/c/now.txt";
    QTest::newRow("doubled separators") << drive << "C:\\\\a\\\\b"
                                        << "/data/c/a/b";
    QTest::newRow("share") << share << "\\\\server\\SHARE\\dir\\f.txt"
                           << "/mnt/share/dir/f.txt";
    QTest::newRow("share with slashes") << share << "//server/share/f.txt"
                                        << "/mnt/share/f.txt";
    QTest::newRow("share matches whole levels") << share << "\\\\server\\shared\\f.txt"
                                                << "//server/shared/f.txt";
    QTest::newRow("longest prefix") << nested << "c:\\playout\\x.txt"
                                    << "/playout/x.txt";
    QTest::newRow("shorter prefix for other folder") << nested << "C:\\PlayoutOld\\x.txt"
                                                     << "/c/PlayoutOld/x.txt";
    QTest::newRow("folder with trailing slash")
        << Mappings{{QStringLiteral("D:"), QStringLiteral("/d/")}} << "D:\\a"
        << "/d/a";
    QTest::newRow("folder is the root")
        << Mappings{{QStringLiteral("D:"), QStringLiteral("/")}} << "D:\\a\\b"
        << "/a/b";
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
    QFETCH(Mappings, mappings);
    QFETCH(QString, windowsPath);
    QFETCH(QString, expected);
    for (auto it = mappings.cbegin(); it != mappings.cend(); ++it)
        QVERIFY(m_map->setMapping(it.key(), it.value()));
    QCOMPARE(m_map->toLocal(windowsPath), expected);
}

void TestPathMap::mappingsAreStoredNormalised() {
    QVERIFY(m_map->setMapping(QStringLiteral("c:\\"), QStringLiteral("/Data/MixedCase")));
    QVERIFY(m_map->setMapping(QStringLiteral("//srv/share/"), QStringLiteral("/mnt/s")));
    const Mappings expected{{QStringLiteral("c:"), QStringLiteral("/Data/MixedCase")},
                            {QStringLiteral("\\\\srv\\share"), QStringLiteral("/mnt/s")}};
    QCOMPARE(m_map->mappings(), expected);
    // The values live in the settings store, where other programs see them.
    const auto stored = m_store->readValue(
        HKEY_LOCAL_MACHINE, QStringLiteral("software\\tolvane\\pathmap"), QStringLiteral("C:"));
    QVERIFY(stored);
    QCOMPARE(stored->data, QByteArray("/Data/MixedCase"));

    QVERIFY(m_map->setMapping(QStringLiteral("C:"), QStringLiteral("/other")));
    QVERIFY(m_map->removeMapping(QStringLiteral("\\\\SRV\\SHARE")));
    QCOMPARE(m_map->mappings(), (Mappings{{QStringLiteral("c:"), QStringLiteral("/other")}}));
}

void TestPathMap::mappingsRefuseWhatCannotBeStored() {
    QVERIFY(!m_map->setMapping(QString(), QStringLiteral("/x")));
    QVERIFY(!m_map->setMapping(QStringLiteral("  "), QStringLiteral("/x")));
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

void TestPathMap::findExistingRelativePath() {
    makeFile(QStringLiteral("Sub/File.txt"));
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_dir->path()));
    const QString result = PathMap::findExistingCaseInsensitive(QStringLiteral("sub/file.TXT"));
    QDir::setCurrent(before);
    QCOMPARE(result, QStringLiteral("Sub/File.txt"));
}

void TestPathMap::toExistingLocalFindsPlayoutFile() {
    const QString real = makeFile(QStringLiteral("C/Playout/Now.txt"));
    QVERIFY(m_map->setMapping(QStringLiteral("C:"), m_dir->filePath(QStringLiteral("C"))));
    QCOMPARE(m_map->toExistingLocal(QStringLiteral("C:\\PLAYOUT\\NOW.TXT")), real);
}

QTEST_GUILESS_MAIN(TestPathMap)
#include "tst_pathmap.moc"
