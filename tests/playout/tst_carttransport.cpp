// The cart transport archive and the zip component's options and errors.
#include "PlayoutFixture.h"
#include "playout/CartTransport.h"
#include "playout/ZipComponent.h"

#include <QFileInfo>

#include <zip.h>

// Builds cart archives on a fixture wall, reads them back with libzip, and checks the zip
// component by itself: the text for a result code, the option reset and the parsing of a file
// list. Tests that need an archive construct a PlayoutFixture, lay out its wall and then change
// globals such as NoCarts. Most of them go through MakeTransport, which hands over an empty
// component pointer, and compare what Entries finds on disk, so the finished file is judged and
// not just the returned flag.
class TestCartTransport : public QObject {
    Q_OBJECT

private slots:
    void archiveHoldsCartFilesAndRecord();
    void linkedCartCarriesLinkedAudio();
    void longerCartNumbersStayOut();
    void extraFilesAreAdded();
    void zipFailureIsReported_data();
    void zipFailureIsReported();
    void unreadableCartMakesNoArchive();
    void callersComponentIsKept();
    void showZipError_data();
    void showZipError();
    void resetZipOptions();
    void fileList_data();
    void fileList();
};

namespace {

// Entry name to content.
QMap<QString, QByteArray> Entries(const QString& path) {
    QMap<QString, QByteArray> entries;
    int error = 0;
    // An archive that is missing or cannot be opened gives an empty map, so the caller's
    // comparison of names fails with a readable difference.
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    if (!archive)
        return entries;
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(archive, zip_uint64_t(i), 0, &st);
        // The stat holds the uncompressed size, so one read fills the buffer. An entry that cannot
        // be opened keeps this many zero bytes and fails a content check.
        QByteArray data(qsizetype(st.size), '\0');
        if (zip_file_t* file = zip_fopen_index(archive, zip_uint64_t(i), 0)) {
            zip_fread(file, data.data(), st.size);
            zip_fclose(file);
        }
        // The map sorts by name, so expected lists are in character order whatever the order in
        // the archive: '-' comes before '.', which puts CST00003-2.JPG ahead of CST00003.INF.
        entries.insert(QString::fromUtf8(st.name), data);
    }
    zip_close(archive);
    return entries;
}

// Success also requires that the pointer is still empty afterwards: a component that the call made
// for its own use must not be left with the caller. callersComponentIsKept covers the case where
// the caller brings one.
bool MakeTransport(qint32 cart, const QString& zipPath, bool silent, QString& message,
                   const QString& extra = QString()) {
    std::unique_ptr<ZipComponent> zip;
    const bool made = CreateCartTransportFile(cart, zipPath, zip, extra, silent, message);
    return made && !zip;
}

} // namespace

void TestCartTransport::archiveHoldsCartFilesAndRecord() {
    PlayoutFixture fixture;
    fixture.useFixtureWall();
    UseCopyrightInCartChunk = true;
    const QString zipPath = fixture.Path(QStringLiteral("out/cart3.zip"));
    // The target folder has to exist beforehand; zipFailureIsReported shows that a missing one
    // makes the call fail.
    QDir().mkpath(fixture.Path(QStringLiteral("out")));
    QString message;

    QVERIFY(MakeTransport(3, zipPath, false, message));
    QVERIFY(message.isEmpty());
    const QMap<QString, QByteArray> entries = Entries(zipPath);
    QCOMPARE(entries.keys(), (QStringList{"CST00003-2.JPG", "CST00003.INF", "CST00003.JPG",
                                          "CST00003.LST", "CST00003.RTF", "CST00003.WAV"}));
    CartInfo info;
    QCOMPARE(GetCartInfo(info, 3), 0);
    // The expected record is converted from the same cart info that a lookup returns, so the whole
    // record is compared byte for byte without spelling out its layout here.
    QCOMPARE(entries.value("CST00003.LST"), ConvertCartInfoToListRecord(info).toBytes());
    // The archive carries the audio with its updated cart chunk.
    QVERIFY(entries.value("CST00003.WAV").contains("The Song"));
    // The archived audio and the file in the cart folder must agree, so the text found above is in
    // the wall's own copy as well.
    QCOMPARE(entries.value("CST00003.WAV"),
             PlayoutFixture::ReadFile(fixture.carts(QStringLiteral("CST00003.WAV"))));
    // The list file was made in the private folder and is gone again.
    QVERIFY(
        QDir(TolvaneHome::tempDir()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
    QVERIFY(!QFileInfo::exists(fixture.carts(QStringLiteral("CST00003.LST"))));
    QVERIFY(fixture.prompter.messages.isEmpty());
}

void TestCartTransport::linkedCartCarriesLinkedAudio() {
    PlayoutFixture fixture;
    fixture.useFixtureWall();
    const QString zipPath = fixture.Path(QStringLiteral("cart7.zip"));
    QString message;
    QVERIFY(MakeTransport(7, zipPath, false, message));
    // The linked audio goes in under its own name, not as CST00007.WAV, and the FLK file travels
    // with it.
    QCOMPARE(Entries(zipPath).keys(),
             (QStringList{"CST00007.FLK", "CST00007.INF", "CST00007.LST", "LINKED.WAV"}));
}

void TestCartTransport::longerCartNumbersStayOut() {
    PlayoutFixture fixture;
    fixture.useFixtureWall();
    // Puts all three numbers used below, up to 100001, within the size of the wall.
    NoCarts = 200000;
    PlayoutFixture::WriteFile(fixture.carts(QStringLiteral("CST10000.TXT")), "cart 10000");
    // CST10000 is also the beginning of CST100000 and CST100001, so choosing files by that prefix
    // alone would pull these two carts into the archive.
    PlayoutFixture::WriteFile(fixture.carts(QStringLiteral("CST100000.TXT")), "cart 100000");
    PlayoutFixture::WriteFile(fixture.carts(QStringLiteral("CST100001.JPG")), "cart 100001");
    const QString zipPath = fixture.Path(QStringLiteral("cart10000.zip"));
    QString message;
    QVERIFY(MakeTransport(10000, zipPath, true, message));
    QCOMPARE(Entries(zipPath).keys(), (QStringList{"CST10000.LST", "CST10000.TXT"}));
}

void TestCartTransport::extraFilesAreAdded() {
    PlayoutFixture fixture;
    fixture.useFixtureWall();
    const QString extra = fixture.Path(QStringLiteral("support notes.txt"));
    PlayoutFixture::WriteFile(extra, "notes");
    const QString zipPath = fixture.Path(QStringLiteral("cart1.zip"));
    QString message;
    // The blanks around the list must be ignored, while the quotes keep "support notes.txt"
    // together as one file. Its entry then carries the bare file name without the folder.
    QVERIFY(MakeTransport(1, zipPath, true, message, QStringLiteral("  \"") + extra + "\"  "));
    QCOMPARE(Entries(zipPath).keys(), (QStringList{"CST00001.LST", "support notes.txt"}));
}

void TestCartTransport::zipFailureIsReported_data() {
    QTest::addColumn<bool>("silent");
    QTest::newRow("silent") << true;
    QTest::newRow("shown") << false;
}

void TestCartTransport::zipFailureIsReported() {
    QFETCH(bool, silent);
    PlayoutFixture fixture;
    fixture.useFixtureWall();
    const QString zipPath = fixture.Path(QStringLiteral("no/such/folder/cart3.zip"));
    QString message;

    // The call does not create the missing folders, so nothing may appear at the path afterwards.
    QVERIFY(!MakeTransport(3, zipPath, silent, message));
    QVERIFY(!QFileInfo::exists(zipPath));
    QVERIFY(message.contains(QStringLiteral("\r\nThe Error code was: ")));
    // Silent mode only holds back the prompt; the message still reaches the caller through the
    // parameter.
    QCOMPARE(fixture.prompter.messages.size(), silent ? 0 : 1);
    if (!silent)
        QCOMPARE(fixture.prompter.lastMessage().text, message);
    // The temporary list file has to be removed on the failing path too, not just after a good
    // archive.
    QVERIFY(
        QDir(TolvaneHome::tempDir()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
}

void TestCartTransport::unreadableCartMakesNoArchive() {
    PlayoutFixture fixture;
    fixture.useFixtureWall();
    const QString zipPath = fixture.Path(QStringLiteral("none.zip"));
    QString message;
    // Cart 1201 is one past the 1200 carts that the fixture's settings give.
    QVERIFY(!MakeTransport(1201, zipPath, false, message));
    QVERIFY(!QFileInfo::exists(zipPath));
}

void TestCartTransport::callersComponentIsKept() {
    PlayoutFixture fixture;
    fixture.useFixtureWall();
    auto zip = std::make_unique<ZipComponent>();
    zip->Comment = QStringLiteral("left from an earlier archive");
    // Kept to tell the same object from a replacement put into the pointer.
    ZipComponent* held = zip.get();
    QString message;
    QVERIFY(CreateCartTransportFile(1, fixture.Path(QStringLiteral("a.zip")), zip, QString(), true,
                                    message));
    QCOMPARE(zip.get(), held);
    QCOMPARE(zip->ResultCode, 0);
    QVERIFY(zip->Comment.isEmpty()); // the options were reset before the archive
}

void TestCartTransport::showZipError_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("silent");
    QTest::addColumn<QString>("message");
    // Must equal the text that showZipError passes in, since the last three rows expect it back
    // untouched.
    const QString mine = QStringLiteral("caller's text");
    QTest::newRow("12 silent") << 12 << true
                               << "There were no valid files to ZIP!\r\nThe Error code was: 12";
    QTest::newRow("3 corrupt")
        << 3 << false << "The ZIP file is corrupt.  Try fixing it.\r\nThe Error code was: 3";
    QTest::newRow("16 logic") << 16 << true
                              << "Interal Logic Error.  Please contact your supplier "
                                 "immediately\r\nThe Error code was: 16";
    QTest::newRow("18 write") << 18 << true
                              << "Could not write to ZIP file.  It is either locked or the disk "
                                 "is full\r\nThe Error code was: 18";
    QTest::newRow("21 volume") << 21 << true
                               << "A Multi-volume ZIP was used a non-multi-volume zip.\r\nThe "
                                  "Error code was: 21";
    // Codes 9, 1 and 22 have no text of their own: the caller's words stay, with no error code
    // line added, and are still shown when not silent.
    QTest::newRow("9 keeps text") << 9 << false << mine;
    QTest::newRow("1 keeps text") << 1 << true << mine;
    QTest::newRow("22 keeps text") << 22 << false << mine;
}

void TestCartTransport::showZipError() {
    QFETCH(int, code);
    QFETCH(bool, silent);
    QFETCH(QString, message);
    FakePrompter prompter;
    // Installs the fake for this scope, so no fixture is needed to catch the prompt.
    ScopedPrompter guard(prompter);
    QString text = QStringLiteral("caller's text");
    // The text is both input and output: it enters as the caller's and leaves as the one that
    // belongs to the code.
    ShowZipError(code, text, silent);
    QCOMPARE(text, message);
    if (silent) {
        QVERIFY(prompter.messages.isEmpty());
    } else {
        QCOMPARE(prompter.texts(), QStringList{message});
        QCOMPARE(prompter.lastMessage().icon, PromptIcon::Exclamation);
    }
}

void TestCartTransport::resetZipOptions() {
    ZipComponent zip;
    zip.ZipFile = QStringLiteral("x.zip");
    zip.FileList = QStringLiteral(" \"a\"");
    zip.Comment = QStringLiteral("c");
    zip.ReplaceArchive = zip.JunkFolderNames = zip.SkipMissingFiles = zip.Compress = true;
    zip.CompressionLevel = 9;
    // A result, not an option: the reset has to leave 14 in place, as the last check confirms.
    zip.ResultCode = 14;
    ResetZipOptions(zip);
    // A newly built component supplies the expected defaults, so a changed default needs no edit
    // here.
    ZipComponent fresh;
    fresh.ResultCode = 14;
    QCOMPARE(zip.ZipFile, fresh.ZipFile);
    QCOMPARE(zip.FileList, fresh.FileList);
    QCOMPARE(zip.Comment, fresh.Comment);
    QCOMPARE(zip.ReplaceArchive, fresh.ReplaceArchive);
    QCOMPARE(zip.JunkFolderNames, fresh.JunkFolderNames);
    QCOMPARE(zip.SkipMissingFiles, fresh.SkipMissingFiles);
    QCOMPARE(zip.Compress, fresh.Compress);
    QCOMPARE(zip.CompressionLevel, fresh.CompressionLevel);
    QCOMPARE(zip.ResultCode, 14);
}

void TestCartTransport::fileList_data() {
    QTest::addColumn<QString>("list");
    QTest::addColumn<QStringList>("paths");
    // Backslashes are kept as they are, and the blank in "A B" belongs to the path because it is
    // inside quotes.
    QTest::newRow("quoted") << " \"D:\\A B\\x.wav\" \"/tmp/y\""
                            << QStringList{"D:\\A B\\x.wav", "/tmp/y"};
    // Two blanks in a row separate the words without producing an empty path between them.
    QTest::newRow("bare words") << "a.txt  b.txt" << QStringList{"a.txt", "b.txt"};
    // A quote that is never closed runs to the end of the list.
    QTest::newRow("open quote") << "\"c d" << QStringList{"c d"};
    QTest::newRow("empty") << "  " << QStringList{};
}

void TestCartTransport::fileList() {
    QFETCH(QString, list);
    QFETCH(QStringList, paths);
    QCOMPARE(ZipComponent::parseFileList(list), paths);
}

QTEST_GUILESS_MAIN(TestCartTransport)
#include "tst_carttransport.moc"
