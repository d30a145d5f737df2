/*
 * Runs a file output against real folders and checks what it leaves behind: page bytes, copied
 * pictures, status codes and log entries. A typical test writes templates and settings through a
 * FileOutputFixture, calls Open, sets a current item on the service, and then updates the output
 * through Run or by waiting on UpdateOutput. Settings have to be written before Open, which reads
 * them. Tests with several runs keep one output object, because its memory of earlier copies
 * decides which files a later run may delete.
 */
#include "FileOutputTestSupport.h"

#include "core/OutputTypes.h"
#include "core/ProgramLog.h"
#include "platform/TolvaneHome.h"

#include <QCoroTask>
#include <QScopeGuard>
#include <QtTest>

#include <atomic>
#include <thread>

namespace {

const QByteArray kCrLf = "\r\n";

} // namespace

// Qt Test runs a slot once for each row that the slot of the same name ending in _data adds. A
// failing QVERIFY or QCOMPARE returns from the slot at once, so whatever must be undone is left to
// destructors and scope guards rather than to closing statements.
class TestFileOutput : public QObject {
    Q_OBJECT

private slots:
    // Follows one page from template to published bytes. The template holds one tag in escaped
    // form and one in plain form, so both ways of finding a tag are covered by a single line of
    // output.
    void pageWrittenFromTemplate() {
        FileOutputFixture fx;
        FileOutputFixture::WriteFile(fx.Path("templates/now.htm"),
                                     "<html>\r\n<body>&lt;ZNT_NOW_ITEMNAME&gt;|"
                                     "<ZNT_NOW_ARTISTS></body></html>\r\n");
        fx.WriteFileOutput({{fx.Path("templates/now.htm"), fx.Path("web/now.htm")}});
        clsZNTFileOutput* output = fx.Open();
        QVERIFY(output);
        clsZNTItemInfo item;
        // The literal holds UTF-8, where the accented letter takes two bytes. Decoding it first
        // gives one character, which the page must then carry as the single byte 0xE9.
        item.ItemName = QString::fromUtf8("Caf\u00e9 Song");
        item.Artists = "Band";
        item.ItemType = 7;
        fx.service->SetCurrentItem(item);

        // waitFor runs an event loop until the coroutine has finished and hands back its result,
        // so the checks below see a completed update.
        QVERIFY(QCoro::waitFor(output->UpdateOutput(*fx.service)));
        QCOMPARE(output->Status(), 4);
        const QByteArray page = FileOutputFixture::ReadFile(fx.Path("web/now.htm"));
        // The template has no such comment, so the output inserts it after the opening html line.
        // Testing the start and the end separately leaves the rest of the inserted text open.
        QVERIFY(page.startsWith("<html>\r\n<!-- ZNT last updated this file..."));
        // Written in windows-1252, the escaped tag restored and expanded.
        QVERIFY(page.endsWith("<body>Caf\xe9 Song|Band</body></html>\r\n"));
        // Nothing is left beside the page or in the private temporary folder.
        QCOMPARE(fx.FolderNames("web"), QStringList{"now.htm"});
        QCOMPARE(QDir(TolvaneHome::tempDir()).entryList(QDir::Files), QStringList());
    }

    // With versions on, the update index goes between the base name and the extension. The test
    // sets the index to 3, so now.htm becomes now3.htm, and a name without an extension gets the
    // digit at its end: now becomes now3.
    void runNames_data() {
        QTest::addColumn<QString>("destination");
        QTest::addColumn<QString>("versions");
        QTest::addColumn<QStringList>("written");
        QTest::newRow("versions") << "web/now.htm"
                                  << "1" << QStringList{"now3.htm"};
        QTest::newRow("no versions") << "web/now.htm"
                                     << "0" << QStringList{"now.htm"};
        QTest::newRow("no extension") << "web/now"
                                      << "0" << QStringList{"now"};
        QTest::newRow("no extension, versions") << "web/now"
                                                << "1" << QStringList{"now3"};
    }
    void runNames() {
        QFETCH(QString, destination);
        QFETCH(QString, versions);
        QFETCH(QStringList, written);
        FileOutputFixture fx;
        FileOutputFixture::WriteFile(fx.Path("templates/t.txt"), "<ZNT_NOW_ITEMNAME>");
        fx.WriteFileOutput({{fx.Path("templates/t.txt"), fx.Path(destination)}});
        // The trailing 1 selects the first template file of Output1. The value has to be in place
        // before Open reads the settings.
        FileOutputFixture::SetFileValue("Output1.UseMultipleVersions1", versions);
        clsZNTFileOutput* output = fx.Open();
        QVERIFY(output);
        // This index supplies the digit in the expected names. The rows without versions run with
        // the same 3 and must not show it.
        fx.service->LastUpdateOnServerIndex = 3;
        fx.SetCurrent("Song");
        QVERIFY(QCoro::waitFor(output->UpdateOutput(*fx.service)));
        QCOMPARE(fx.FolderNames("web"), written);
        QCOMPARE(FileOutputFixture::ReadFile(fx.Path("web/" + written.first())),
                 QByteArray("Song"));
        // After a successful run the file's parameters must hold no temporary name any more.
        QCOMPARE(output->UpdateFile(1)->TempFilename, QString());
    }

    // A reader polling the page while runs replace it sees either a whole
    // previous page or a whole new one, never a part, never no file.
    void concurrentReaderSeesWholePages() {
        FileOutputFixture fx;
        // A page of this size takes longer to write and read than a few bytes would, which gives
        // the reader a real chance to meet a half-written file if the output ever exposed one.
        const QByteArray filler(200000, 'x');
        FileOutputFixture::WriteFile(fx.Path("templates/big.txt"),
                                     filler + "<ZNT_NOW_ITEMNAME>END");
        fx.WriteFileOutput({{fx.Path("templates/big.txt"), fx.Path("web/big.txt")}});
        clsZNTFileOutput* output = fx.Open();
        QVERIFY(output);
        fx.SetCurrent("Song 00");
        // The first run ends before the reader starts. Without it the page would not exist yet,
        // and the reader would count its failed opens as errors.
        fx.Run();
        QCOMPARE(output->Status(), 4);

        const QString page = fx.Path("web/big.txt");
        // The item names are 7 characters, as in "Song 07", and "END" adds 3, so a whole page is
        // 200000 + 10 = 200010 bytes.
        const qint64 wholeSize = filler.size() + 10;
        // Both values are shared between two threads, hence the atomics. The reader merely counts
        // bad reads, and the verdict is given on the test's own thread after the join.
        std::atomic<bool> stop{false};
        std::atomic<int> badReads{0};
        std::thread reader([&] {
            while (!stop) {
                // The file is opened by name again on each pass, so the reader meets whatever is
                // published at that moment. A handle kept open could go on showing a page that has
                // since been replaced.
                QFile file(page);
                if (!file.open(QIODevice::ReadOnly)) {
                    ++badReads;
                    continue;
                }
                const QByteArray bytes = file.readAll();
                // A truncated page fails on its size or its missing "END", and one whose beginning
                // is not yet filled fails on the first bytes.
                if (bytes.size() != wholeSize || !bytes.endsWith("END") ||
                    !bytes.startsWith("xxxx"))
                    ++badReads;
            }
        });
        // No check may stand between the start of the thread and the join. A failing macro would
        // return from the slot, and destroying a std::thread that is still joinable ends the whole
        // program.
        for (int run = 1; run <= 20; ++run) {
            // Padding to two digits turns run 1 into "Song 01", so the page length stays the same
            // in all runs and one size serves as the reader's yardstick.
            fx.SetCurrent(QStringLiteral("Song %1").arg(run, 2, 10, QLatin1Char('0')));
            fx.Run();
        }
        stop = true;
        reader.join();
        QCOMPARE(badReads.load(), 0);
        QCOMPARE(output->Status(), 4);
        QVERIFY(FileOutputFixture::ReadFile(page).endsWith("Song 20END"));
    }

    // Takes one output through four runs with different picture lists. The deletions expected of a
    // run depend on what the runs before it copied, so the order of the calls below matters.
    void picturesCopiedAndRemoved() {
        FileOutputFixture fx;
        for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
            FileOutputFixture::WriteFile(fx.Path(QStringLiteral("pictures/") + name),
                                         QByteArray("picture ") + name);
        // c.jpg is already in the destination folder, put there by someone else.
        FileOutputFixture::WriteFile(fx.Path("web/c.jpg"), "not ours");
        FileOutputFixture::WriteFile(fx.Path("templates/now.htm"),
                                     "<ZNT_NOW_PICTUREFILENAME_1>,<ZNT_NOW_PICTUREFILENAME_2>");
        fx.WriteFileOutput({{fx.Path("templates/now.htm"), fx.Path("web/now.htm")}});
        clsZNTFileOutput* output = fx.Open();
        QVERIFY(output);
        // Makes the given pictures those of the current item, performs a run and returns the names
        // then present in the destination folder.
        const auto run = [&](const QStringList& pictures) {
            QStringList paths;
            for (const QString& picture : pictures)
                paths << fx.Path("pictures/" + picture);
            fx.SetCurrent("Song", 7, paths);
            fx.Run();
            return fx.FolderNames("web");
        };

        QCOMPARE(run({"a.jpg"}), (QStringList{"a.jpg", "c.jpg", "now.htm"}));
        QCOMPARE(FileOutputFixture::ReadFile(fx.Path("web/a.jpg")), QByteArray("picture a.jpg"));
        // The item has one picture, so the second tag falls back to nopicture.jpg. That is just
        // text in the page: the folder listing above has no such file.
        QCOMPARE(FileOutputFixture::ReadFile(fx.Path("web/now.htm")),
                 QByteArray("a.jpg,nopicture.jpg"));
        // a.jpg is no longer named: removed at the end of the run.
        QCOMPARE(run({"b.jpg", "c.jpg"}), (QStringList{"b.jpg", "c.jpg", "now.htm"}));
        // The run named c.jpg, but a file with content was already there, so it was neither
        // overwritten nor taken over as the output's own.
        QCOMPARE(FileOutputFixture::ReadFile(fx.Path("web/c.jpg")), QByteArray("not ours"));
        // Named again: it stays.
        QCOMPARE(run({"b.jpg"}), (QStringList{"b.jpg", "c.jpg", "now.htm"}));
        // c.jpg was never copied by the output, so it is left alone.
        QCOMPARE(run({}), (QStringList{"c.jpg", "now.htm"}));
        QCOMPARE(FileOutputFixture::ReadFile(fx.Path("web/c.jpg")), QByteArray("not ours"));
        QCOMPARE(output->Status(), 4);
    }

    // Items name their pictures, and a controller may name any file: only a
    // regular picture file outside the installation root is copied.
    void onlyPicturesOutsideTheRootAreCopied_data() {
        // Paths are relative to the fixture's folder. An empty copiedAs means that the picture
        // must be refused.
        QTest::addColumn<QString>("named");
        QTest::addColumn<QString>("copiedAs");
        QTest::newRow("picture") << "pictures/a.jpg"
                                 << "a.jpg";
        QTest::newRow("extension in upper case") << "pictures/B.JPEG"
                                                 << "B.JPEG";
        // The copy takes the name of the link, alias.png, and the content of the file it points
        // to.
        QTest::newRow("link to a picture") << "pictures/alias.png"
                                           << "alias.png";
        QTest::newRow("not a picture") << "pictures/notes.txt"
                                       << "";
        QTest::newRow("settings database") << "home/settings.db"
                                           << "";
        QTest::newRow("picture inside the root") << "home/logo.jpg"
                                                 << "";
        // As text this path begins in the pictures folder, so a comparison of unresolved paths
        // would take it for a file outside the root.
        QTest::newRow("root reached through ..") << "pictures/../home/logo.jpg"
                                                 << "";
        // Here the name passes and the target fails. The decision therefore has to look at the
        // file behind the link as well as at the name given.
        QTest::newRow("picture name on a link to text") << "pictures/notes.gif"
                                                        << "";
        QTest::newRow("link into the root") << "pictures/logo.bmp"
                                            << "";
        // The test creates a directory of this name, so the extension alone is not enough to be
        // copied.
        QTest::newRow("folder named as a picture") << "pictures/folder.jpg"
                                                   << "";
    }
    void onlyPicturesOutsideTheRootAreCopied() {
        QFETCH(QString, named);
        QFETCH(QString, copiedAs);
        FileOutputFixture fx;
        FileOutputFixture::WriteFile(fx.Path("pictures/a.jpg"), "picture");
        FileOutputFixture::WriteFile(fx.Path("pictures/B.JPEG"), "picture");
        FileOutputFixture::WriteFile(fx.Path("pictures/notes.txt"), "text");
        FileOutputFixture::WriteFile(fx.HomePath("logo.jpg"), "picture");
        QVERIFY(QFile::link(fx.Path("pictures/a.jpg"), fx.Path("pictures/alias.png")));
        QVERIFY(QFile::link(fx.Path("pictures/notes.txt"), fx.Path("pictures/notes.gif")));
        QVERIFY(QFile::link(fx.HomePath("logo.jpg"), fx.Path("pictures/logo.bmp")));
        QVERIFY(QDir(fx.Path("pictures")).mkdir("folder.jpg"));
        FileOutputFixture::WriteFile(fx.Path("templates/now.htm"), "<ZNT_NOW_PICTUREFILENAME_1>");
        fx.WriteFileOutput({{fx.Path("templates/now.htm"), fx.Path("web/now.htm")}});
        clsZNTFileOutput* output = fx.Open();
        QVERIFY(output);
        // LogLevel is a global that outlives this slot. The guard puts it back to 0 even when a
        // failing check returns early, so the rows and tests that follow are not affected.
        LogLevel = -1;
        const auto logLevelBack = qScopeGuard([] { LogLevel = 0; });

        fx.SetCurrent("Song", 7, {fx.Path(named)});
        fx.Run();
        // The page is expected in every row: a refused picture does not stop it from being
        // written.
        QStringList expected{"now.htm"};
        if (!copiedAs.isEmpty())
            expected.prepend(copiedAs);
        QCOMPARE(fx.FolderNames("web"), expected);
        if (!copiedAs.isEmpty()) {
            QCOMPARE(FileOutputFixture::ReadFile(fx.Path("web/" + copiedAs)),
                     QByteArray("picture"));
            QCOMPARE(output->Status(), 4);
        } else {
            // A missing copy alone could also mean that the picture was silently skipped. The log
            // entry shows that it was considered and turned down.
            QFile log(LogFilePath());
            QVERIFY(log.open(QIODevice::ReadOnly));
            QVERIFY(log.readAll().contains("Additional file refused"));
        }
    }

    // A destination file of zero bytes counts as missing, so it is replaced even without always
    // copying. A file with content is replaced only when always copying is on.
    void pictureOverEmptyOrExistingFile_data() {
        QTest::addColumn<QByteArray>("existing");
        QTest::addColumn<QString>("alwaysCopy");
        QTest::addColumn<QByteArray>("after");
        QTest::newRow("empty file replaced") << QByteArray("") << "0" << QByteArray("new");
        QTest::newRow("existing kept") << QByteArray("old") << "0" << QByteArray("old");
        QTest::newRow("always copied") << QByteArray("old") << "1" << QByteArray("new");
    }
    void pictureOverEmptyOrExistingFile() {
        QFETCH(QByteArray, existing);
        QFETCH(QString, alwaysCopy);
        QFETCH(QByteArray, after);
        FileOutputFixture fx;
        FileOutputFixture::WriteFile(fx.Path("pictures/a.jpg"), "new");
        FileOutputFixture::WriteFile(fx.Path("web/a.jpg"), existing);
        FileOutputFixture::WriteFile(fx.Path("templates/now.htm"), "<ZNT_NOW_PICTUREFILENAME>");
        fx.WriteFileOutput({{fx.Path("templates/now.htm"), fx.Path("web/now.htm")}}, "1",
                           alwaysCopy);
        clsZNTFileOutput* output = fx.Open();
        QVERIFY(output);
        fx.SetCurrent("Song", 7, {fx.Path("pictures/a.jpg")});
        // Only UpdateOutput is called here, without the preparing and finishing steps, and the new
        // picture is in place afterwards. The copying is thus part of the update itself.
        QVERIFY(QCoro::waitFor(output->UpdateOutput(*fx.service)));
        QCOMPARE(FileOutputFixture::ReadFile(fx.Path("web/a.jpg")), after);
        QCOMPARE(fx.FolderNames("web"), (QStringList{"a.jpg", "now.htm"}));
    }

    // A cover.jpg in every album folder: all land at the one destination
    // cover.jpg, which stays while any of them is named.
    void sameNameFromTwoFoldersStaysWhileNamed_data() {
        // Both settings must give the same folder listings, since keeping or deleting the file
        // depends on the names in use and not on how often it is copied.
        QTest::addColumn<QString>("alwaysCopy");
        QTest::newRow("copied when missing") << "0";
        QTest::newRow("always copied") << "1";
    }
    void sameNameFromTwoFoldersStaysWhileNamed() {
        QFETCH(QString, alwaysCopy);
        FileOutputFixture fx;
        for (const QString& album : QStringList{"A", "B"}) {
            QVERIFY(QDir(fx.Path("pictures")).mkdir(album));
            FileOutputFixture::WriteFile(fx.Path("pictures/" + album + "/cover.jpg"),
                                         "cover " + album.toLatin1());
        }
        FileOutputFixture::WriteFile(fx.Path("templates/now.htm"),
                                     "<ZNT_NOW_PICTUREFILENAME_1>,<ZNT_NOW_PICTUREFILENAME_2>");
        fx.WriteFileOutput({{fx.Path("templates/now.htm"), fx.Path("web/now.htm")}}, "1",
                           alwaysCopy);
        clsZNTFileOutput* output = fx.Open();
        QVERIFY(output);
        // Takes album names and builds the path of the cover in each, so the pictures of one run
        // can differ in folder while sharing a file name.
        const auto run = [&](const QStringList& albums) {
            QStringList paths;
            for (const QString& album : albums)
                paths << fx.Path("pictures/" + album + "/cover.jpg");
            fx.SetCurrent("Song", 7, paths);
            fx.Run();
            return fx.FolderNames("web");
        };

        QCOMPARE(run({"A", "B"}), (QStringList{"cover.jpg", "now.htm"}));
        QCOMPARE(output->Status(), 4);
        // The copy made for album A is no longer wanted, but B still claims the same destination.
        // Deleting by source path would remove a file that the page names, so the destination name
        // has to decide.
        QCOMPARE(run({"B"}), (QStringList{"cover.jpg", "now.htm"}));
        QCOMPARE(FileOutputFixture::ReadFile(fx.Path("web/now.htm")),
                 QByteArray("cover.jpg,nopicture.jpg"));
        QCOMPARE(output->Status(), 4);
        // Still the output's own: it goes once no page names it.
        QCOMPARE(run({}), QStringList{"now.htm"});
        QCOMPARE(output->Status(), 4);
    }

    // A named picture that is missing here keeps its published copy; only a
    // copy that is due fails, and says so.
    void missingPictureKeepsItsPublishedCopy_data() {
        // Without always copying, the published file satisfies the name and no copy is tried, so
        // the status stays 4. With it, a copy is due in every run and fails for want of a source,
        // which gives 7.
        QTest::addColumn<QString>("alwaysCopy");
        QTest::addColumn<int>("statusWhileMissing");
        QTest::newRow("copied when missing") << "0" << 4;
        QTest::newRow("always copied") << "1" << 7;
    }
    void missingPictureKeepsItsPublishedCopy() {
        QFETCH(QString, alwaysCopy);
        QFETCH(int, statusWhileMissing);
        FileOutputFixture fx;
        FileOutputFixture::WriteFile(fx.Path("pictures/a.jpg"), "picture a");
        FileOutputFixture::WriteFile(fx.Path("templates/now.htm"),
                                     "<ZNT_NOW_PICTUREFILENAME>|<ZNT_NOW_ITEMNAME>");
        fx.WriteFileOutput({{fx.Path("templates/now.htm"), fx.Path("web/now.htm")}}, "1",
                           alwaysCopy);
        clsZNTFileOutput* output = fx.Open();
        QVERIFY(output);
        const QStringList named{fx.Path("pictures/a.jpg")};
        fx.SetCurrent("One", 7, named);
        fx.Run();
        QCOMPARE(output->Status(), 4);

        // The local picture disappears only after it has been published, while the item of the
        // next run still names it.
        QVERIFY(QFile::remove(fx.Path("pictures/a.jpg")));
        fx.SetCurrent("Two", 7, named);
        fx.Run();
        // The failed copy does not hold back the page: it shows the new item and still names the
        // picture, which is why the published copy must not be deleted.
        QCOMPARE(FileOutputFixture::ReadFile(fx.Path("web/now.htm")), QByteArray("a.jpg|Two"));
        QCOMPARE(FileOutputFixture::ReadFile(fx.Path("web/a.jpg")), QByteArray("picture a"));
        QCOMPARE(fx.FolderNames("web"), (QStringList{"a.jpg", "now.htm"}));
        QCOMPARE(output->Status(), statusWhileMissing);

        // Still the output's own: it goes once no page names it.
        fx.SetCurrent("Three", 7);
        fx.Run();
        QCOMPARE(fx.FolderNames("web"), QStringList{"now.htm"});
        QCOMPARE(output->Status(), 4);
    }

    // A picture that is already in the destination folder, put there by the
    // station, is never copied onto itself, and a file that others put there
    // is never deleted, even where it was copied over.
    void filesTheOutputDidNotPlaceStay_data() {
        // The first two rows name the very file in the destination folder; the last two name
        // another file that would land on it. The last column is the content expected after the
        // runs that name it, and again after one that does not.
        QTest::addColumn<QString>("alwaysCopy");
        QTest::addColumn<QString>("named");
        QTest::addColumn<QByteArray>("afterwards");
        QTest::newRow("the destination itself") << "0"
                                                << "web/logo.jpg" << QByteArray("station logo");
        QTest::newRow("the destination itself, always copied")
            << "1"
            << "web/logo.jpg" << QByteArray("station logo");
        QTest::newRow("over the station's file")
            << "0"
            << "pictures/logo.jpg" << QByteArray("station logo");
        // The only row in which the content changes. Overwriting the file does not make it the
        // output's own, so it still has to survive the run that names no picture.
        QTest::newRow("over the station's file, always copied")
            << "1"
            << "pictures/logo.jpg" << QByteArray("our logo");
    }
    void filesTheOutputDidNotPlaceStay() {
        QFETCH(QString, alwaysCopy);
        QFETCH(QString, named);
        QFETCH(QByteArray, afterwards);
        FileOutputFixture fx;
        FileOutputFixture::WriteFile(fx.Path("pictures/logo.jpg"), "our logo");
        const QString logo = fx.Path("web/logo.jpg");
        FileOutputFixture::WriteFile(logo, "station logo");
        // Copying a file onto itself could leave its bytes unchanged, so content alone proves
        // nothing. A date far in the past reveals any rewrite.
        const QDateTime old(QDate(2001, 2, 3), QTime(4, 5, 6));
        QFile station(logo);
        // setFileTime works only on an open file. It is closed again before the output runs, so
        // the test holds no handle on it during the runs.
        QVERIFY(station.open(QIODevice::ReadWrite));
        QVERIFY(station.setFileTime(old, QFileDevice::FileModificationTime));
        station.close();
        FileOutputFixture::WriteFile(fx.Path("templates/now.htm"),
                                     "<ZNT_NOW_PICTUREFILENAME>|<ZNT_NOW_ITEMNAME>");
        fx.WriteFileOutput({{fx.Path("templates/now.htm"), fx.Path("web/now.htm")}}, "1",
                           alwaysCopy);
        clsZNTFileOutput* output = fx.Open();
        QVERIFY(output);

        // The second round meets the file as the first one left it. An output that took a file it
        // had copied over, or merely found in place, for its own would go wrong from here on.
        for (const QString& item : QStringList{"One", "Two"}) {
            fx.SetCurrent(item, 7, {fx.Path(named)});
            fx.Run();
            QCOMPARE(output->Status(), 4);
        }
        QCOMPARE(FileOutputFixture::ReadFile(logo), afterwards);
        // The time is compared only where source and destination are one file. In the last row a
        // real copy has replaced the content.
        if (named == "web/logo.jpg")
            QCOMPARE(QFileInfo(logo).lastModified(), old);
        fx.SetCurrent("Three", 7);
        fx.Run();
        // No picture is named now, which is when the output deletes its own copies. The logo is
        // still there, so it was not counted among them.
        QCOMPARE(fx.FolderNames("web"), (QStringList{"logo.jpg", "now.htm"}));
        QCOMPARE(FileOutputFixture::ReadFile(logo), afterwards);
        QCOMPARE(FileOutputFixture::ReadFile(fx.Path("web/now.htm")),
                 QByteArray("nopicture.jpg|Three"));
        QCOMPARE(output->Status(), 4);
    }

    // Local folders tell Logo.JPG and logo.jpg apart. A controller names a
    // file of the station's Logo.JPG's name beside a real logo.jpg: the
    // station's file never becomes the output's own, and the logo.jpg the
    // output copied goes once no page names it.
    void foreignFileOfAnotherCaseStays_data() {
        // The status of the first run follows from whether a copy is due. For the missing file,
        // Logo.JPG in the destination is enough when always copying is off, giving 4; when it is
        // on, the copy is tried and fails, giving 7.
        QTest::addColumn<QString>("alwaysCopy");
        QTest::addColumn<QString>("named");
        QTest::addColumn<int>("firstStatus");
        QTest::addColumn<QByteArray>("stationAfter");
        QTest::newRow("missing file of its name")
            << "0"
            << "/nonexistent/Logo.JPG" << 4 << QByteArray("station logo");
        QTest::newRow("missing file of its name, always copied")
            << "1"
            << "/nonexistent/Logo.JPG" << 7 << QByteArray("station logo");
        QTest::newRow("picture of its name")
            << "0"
            << "pictures/upper/Logo.JPG" << 4 << QByteArray("station logo");
        // Copied over, as always copying does, but still the station's.
        QTest::newRow("picture of its name, always copied")
            << "1"
            << "pictures/upper/Logo.JPG" << 4 << QByteArray("our Logo");
    }
    void foreignFileOfAnotherCaseStays() {
        QFETCH(QString, alwaysCopy);
        QFETCH(QString, named);
        QFETCH(int, firstStatus);
        QFETCH(QByteArray, stationAfter);
        FileOutputFixture fx;
        QVERIFY(QDir(fx.Path("pictures")).mkdir("upper"));
        FileOutputFixture::WriteFile(fx.Path("pictures/logo.jpg"), "our logo");
        FileOutputFixture::WriteFile(fx.Path("pictures/upper/Logo.JPG"), "our Logo");
        FileOutputFixture::WriteFile(fx.Path("web/Logo.JPG"), "station logo");
        FileOutputFixture::WriteFile(fx.Path("templates/now.htm"),
                                     "<ZNT_NOW_PICTUREFILENAME_1>,<ZNT_NOW_PICTUREFILENAME_2>|"
                                     "<ZNT_NOW_ITEMNAME>");
        fx.WriteFileOutput({{fx.Path("templates/now.htm"), fx.Path("web/now.htm")}}, "1",
                           alwaysCopy);
        clsZNTFileOutput* output = fx.Open();
        QVERIFY(output);
        // The rows with a leading slash are used as they stand, so they point to a file that does
        // not exist. The others are completed with the fixture's folder.
        const QString local = named.startsWith('/') ? named : fx.Path(named);

        // Both names occur in one item and differ only in case. If ownership were compared without
        // regard to case, copying logo.jpg would also claim the station's Logo.JPG.
        fx.SetCurrent("One", 7, {local, fx.Path("pictures/logo.jpg")});
        fx.Run();
        QCOMPARE(fx.FolderNames("web"), (QStringList{"Logo.JPG", "logo.jpg", "now.htm"}));
        QCOMPARE(FileOutputFixture::ReadFile(fx.Path("web/logo.jpg")), QByteArray("our logo"));
        QCOMPARE(output->Status(), firstStatus);
        // The list holds full destination paths of files the output has placed and may later
        // delete. Logo.JPG must be absent even in the row where it was copied over.
        QCOMPARE(output->PlacedFilesList(), QStringList{fx.Path("web/logo.jpg")});

        fx.SetCurrent("Two", 7);
        fx.Run();
        QCOMPARE(fx.FolderNames("web"), (QStringList{"Logo.JPG", "now.htm"}));
        QCOMPARE(FileOutputFixture::ReadFile(fx.Path("web/Logo.JPG")), stationAfter);
        QCOMPARE(FileOutputFixture::ReadFile(fx.Path("web/now.htm")),
                 QByteArray("nopicture.jpg,nopicture.jpg|Two"));
        // Deleting the file also takes it off the list, so a later logo.jpg from someone else
        // would not be mistaken for the output's own.
        QCOMPARE(output->PlacedFilesList(), QStringList());
        QCOMPARE(output->Status(), 4);
    }

    // A picture the output copied stays while a page names its name, also
    // when the file named now is refused (it lies in the installation root,
    // or it is not a picture); once no page names it, it goes.
    void refusedNameKeepsThePlacedPicture_data() {
        QTest::addColumn<QString>("alwaysCopy");
        QTest::addColumn<QString>("refused");
        QTest::addColumn<QString>("cause");
        // Two settings and two grounds for refusal make four rows. The suffix keeps their names
        // distinct in the test report.
        for (const char* alwaysCopy : {"0", "1"}) {
            const QString always = QString::fromLatin1(alwaysCopy);
            const char* suffix = always == "1" ? ", always copied" : "";
            QTest::addRow("inside the root%s", suffix) << always << "home/logo.jpg"
                                                       << "inside the installation root";
            QTest::addRow("link to a text%s", suffix) << always << "pictures/text/logo.jpg"
                                                      << "not a picture";
        }
    }
    void refusedNameKeepsThePlacedPicture() {
        QFETCH(QString, alwaysCopy);
        QFETCH(QString, refused);
        QFETCH(QString, cause);
        FileOutputFixture fx;
        QVERIFY(QDir(fx.Path("pictures")).mkdir("text"));
        FileOutputFixture::WriteFile(fx.Path("pictures/logo.jpg"), "our logo");
        FileOutputFixture::WriteFile(fx.Path("pictures/notes.txt"), "text");
        // The link is itself called logo.jpg, so it aims at the same destination as the picture
        // copied in the first run, although a text lies behind it.
        QVERIFY(QFile::link(fx.Path("pictures/notes.txt"), fx.Path("pictures/text/logo.jpg")));
        FileOutputFixture::WriteFile(fx.HomePath("logo.jpg"), "root logo");
        FileOutputFixture::WriteFile(fx.Path("templates/now.htm"),
                                     "<ZNT_NOW_PICTUREFILENAME>|<ZNT_NOW_ITEMNAME>");
        fx.WriteFileOutput({{fx.Path("templates/now.htm"), fx.Path("web/now.htm")}}, "1",
                           alwaysCopy);
        clsZNTFileOutput* output = fx.Open();
        QVERIFY(output);
        LogLevel = -1;
        const auto logLevelBack = qScopeGuard([] { LogLevel = 0; });

        fx.SetCurrent("One", 7, {fx.Path("pictures/logo.jpg")});
        fx.Run();
        QCOMPARE(fx.FolderNames("web"), (QStringList{"logo.jpg", "now.htm"}));

        fx.SetCurrent("Two", 7, {fx.Path(refused)});
        fx.Run();
        // The page takes over the name even though the file was refused. Deleting web/logo.jpg now
        // would leave the page pointing at nothing.
        QCOMPARE(FileOutputFixture::ReadFile(fx.Path("web/now.htm")), QByteArray("logo.jpg|Two"));
        QCOMPARE(fx.FolderNames("web"), (QStringList{"logo.jpg", "now.htm"}));
        // The bytes are still those of the first run, so neither the file from the root nor the
        // text behind the link got through, even with always copying on.
        QCOMPARE(FileOutputFixture::ReadFile(fx.Path("web/logo.jpg")), QByteArray("our logo"));
        // The cause in the message tells the two grounds apart, so a row cannot pass by being
        // refused for the wrong reason.
        QVERIFY(fx.ProgramLog().contains("Additional file refused (" + cause.toUtf8()));
        // A refusal is logged but leaves the status at 4, unlike a due copy whose source is
        // missing, which sets 7.
        QCOMPARE(output->Status(), 4);

        // Still the output's own: it goes once no page names it.
        fx.SetCurrent("Three", 7);
        fx.Run();
        QCOMPARE(fx.FolderNames("web"), QStringList{"now.htm"});
        QCOMPARE(output->Status(), 4);
    }

    // A template file without a destination name (settings only) refuses
    // the run: nothing is written anywhere, what is published stays.
    void destinationWithoutNameRefusesTheRun() {
        FileOutputFixture fx;
        QVERIFY(QDir(fx.Path()).mkpath("working"));
        const QString workingBefore = QDir::currentPath();
        // A file written under an empty or relative name would land in the current directory.
        // Making that an empty folder of the fixture lets the test see any such stray.
        QVERIFY(QDir::setCurrent(fx.Path("working")));
        // Locals are destroyed in reverse order, so the process leaves the fixture's folder before
        // the fixture itself is destroyed. The saved path is declared earlier and is still alive
        // when the guard reads it.
        const auto workingBack = qScopeGuard([&] { QDir::setCurrent(workingBefore); });
        FileOutputFixture::WriteFile(fx.Path("pictures/a.jpg"), "picture a");
        FileOutputFixture::WriteFile(fx.Path("templates/now.htm"),
                                     "<ZNT_NOW_PICTUREFILENAME>|<ZNT_NOW_ITEMNAME>");
        fx.WriteFileOutput({{fx.Path("templates/now.htm"), fx.Path("web/now.htm")}});
        clsZNTFileOutput* output = fx.Open();
        QVERIFY(output);
        fx.SetCurrent("One", 7, {fx.Path("pictures/a.jpg")});
        fx.Run();
        QCOMPARE(output->Status(), 4);
        LogLevel = -1;
        const auto logLevelBack = qScopeGuard([] { LogLevel = 0; });

        // The name is cleared on the open output after a good first run, so there is a published
        // page and a placed picture that could be lost.
        output->UpdateFile(1)->SetDestinationFileName(QString());
        fx.SetCurrent("Two", 7, {fx.Path("pictures/a.jpg")});
        // The three steps are called one by one because the result of UpdateOutput is needed here.
        // FinishOutput still follows the refused update and must not delete anything.
        QCoro::waitFor(output->PrepareOutput(*fx.service));
        QVERIFY(!QCoro::waitFor(output->UpdateOutput(*fx.service)));
        QCOMPARE(output->Status(), 7);
        QCoro::waitFor(output->FinishOutput(*fx.service));
        // Hidden files are listed too, so a temporary file with a leading dot would not go
        // unnoticed.
        QCOMPARE(QDir(fx.Path("working")).entryList(QDir::Files | QDir::Hidden), QStringList());
        QCOMPARE(fx.FolderNames("web"), (QStringList{"a.jpg", "now.htm"}));
        QCOMPARE(FileOutputFixture::ReadFile(fx.Path("web/now.htm")), QByteArray("a.jpg|One"));
        // With no destination to report, the log names the template, which tells the user which
        // entry to correct.
        QVERIFY(fx.ProgramLog().contains("Update refused (no destination name): " +
                                         fx.Path("templates/now.htm").toUtf8()));

        // Once the name is back, the picture is still the output's own: it
        // goes when no page names it.
        output->UpdateFile(1)->SetDestinationFileName(fx.Path("web/now.htm"));
        fx.SetCurrent("Three", 7);
        fx.Run();
        QCOMPARE(fx.FolderNames("web"), QStringList{"now.htm"});
        QCOMPARE(output->Status(), 4);
    }

    // The condition asks for a song, and the item has type 4, which does not meet it, so the
    // template expands to nothing. That counts as a successful update: the old page is replaced by
    // an empty one rather than kept.
    void templateExpandingToNothingWritesEmptyPage() {
        FileOutputFixture fx;
        FileOutputFixture::WriteFile(fx.Path("templates/t.txt"),
                                     "[(<ZNT_NOW_ITEMTYPE>=Song)<ZNT_NOW_ITEMNAME>]");
        FileOutputFixture::WriteFile(fx.Path("web/now.txt"), "old page");
        fx.WriteFileOutput({{fx.Path("templates/t.txt"), fx.Path("web/now.txt")}});
        clsZNTFileOutput* output = fx.Open();
        QVERIFY(output);
        fx.SetCurrent("Advert", 4);
        QVERIFY(QCoro::waitFor(output->UpdateOutput(*fx.service)));
        QCOMPARE(FileOutputFixture::ReadFile(fx.Path("web/now.txt")), QByteArray());
        QCOMPARE(fx.FolderNames("web"), QStringList{"now.txt"});
    }

    // Trouble on the reading side gives 6 and trouble on the writing side 7. The word is what
    // GetStatusString must return for that code.
    void sourceAndDestinationProblems_data() {
        QTest::addColumn<QString>("problem");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("word");
        QTest::newRow("template vanished") << "vanished" << 6 << "Source File Prob.";
        QTest::newRow("no page buffer") << "no buffer" << 6 << "Source File Prob.";
        QTest::newRow("destination folder missing") << "no folder" << 7 << "Dest. File Prob.";
    }
    // Publishes a good page first, then breaks one thing according to the row and updates again.
    // The failure has to be reported without harming what the first run published.
    void sourceAndDestinationProblems() {
        QFETCH(QString, problem);
        QFETCH(int, status);
        QFETCH(QString, word);
        FileOutputFixture fx;
        FileOutputFixture::WriteFile(fx.Path("templates/t.txt"), "<ZNT_NOW_ITEMNAME>");
        fx.WriteFileOutput({{fx.Path("templates/t.txt"), fx.Path("web/now.txt")}});
        clsZNTFileOutput* output = fx.Open();
        QVERIFY(output);
        fx.SetCurrent("First");
        QVERIFY(QCoro::waitFor(output->UpdateOutput(*fx.service)));

        // Stopping the output brings about the case without a page buffer, and a folder that was
        // never created stands for the missing destination. In both cases the template itself is
        // intact.
        if (problem == "vanished")
            QVERIFY(QFile::remove(fx.Path("templates/t.txt")));
        else if (problem == "no buffer")
            output->StopOutput();
        else
            output->UpdateFile(1)->SetDestinationFileName(fx.Path("gone/now.txt"));
        fx.SetCurrent("Second");
        QVERIFY(!QCoro::waitFor(output->UpdateOutput(*fx.service)));
        QCOMPARE(output->Status(), status);
        // GetStatusString returns the word and writes the colour into its argument. Starting from
        // 0 shows that the call has set it.
        qint32 colour = 0;
        QCOMPARE(output->GetStatusString(colour), word);
        QCOMPARE(colour, StatusColorRed);
        // The page of the first run is untouched, and nothing is left beside it.
        QCOMPARE(FileOutputFixture::ReadFile(fx.Path("web/now.txt")), QByteArray("First"));
        QCOMPARE(fx.FolderNames("web"), QStringList{"now.txt"});
    }

    // An output without templates opens with status 4, and its first update fails with 6, since
    // there is no source to read. Finishing afterwards must still work and leave no files marked
    // for deletion.
    void noTemplateFiles() {
        FileOutputFixture fx;
        fx.WriteFileOutput({});
        clsZNTFileOutput* output = fx.Open();
        QVERIFY(output);
        QCOMPARE(output->Status(), 4);
        QCoro::waitFor(output->PrepareOutput(*fx.service));
        QVERIFY(!QCoro::waitFor(output->UpdateOutput(*fx.service)));
        QCOMPARE(output->Status(), 6);
        QCoro::waitFor(output->FinishOutput(*fx.service));
        QCOMPARE(output->DeleteFilesList(), QStringList());
    }

    // Two pages share one template and differ only in their rules, so the pages present after a
    // run show which rule matched.
    void updateRulesChoosePages() {
        FileOutputFixture fx;
        FileOutputFixture::WriteFile(fx.Path("templates/t.txt"), "<ZNT_NOW_ITEMNAME>");
        fx.WriteFileOutput({{fx.Path("templates/t.txt"), fx.Path("web/song.txt")},
                            {fx.Path("templates/t.txt"), fx.Path("web/advert.txt")}});
        // Rules are switched on per file, and the flags choose the items. In this test flag 8 lets
        // type 7 through to the first page, and flag 1 lets type 14 through to the second.
        FileOutputFixture::SetFileValue("Output1.UseUpdateRules1", "1");
        FileOutputFixture::SetFileValue("Output1.UpdateRulesFlags1", "8");
        FileOutputFixture::SetFileValue("Output1.UseUpdateRules2", "1");
        FileOutputFixture::SetFileValue("Output1.UpdateRulesFlags2", "1");
        clsZNTFileOutput* output = fx.Open();
        QVERIFY(output);

        fx.SetCurrent("Song", 7);
        fx.Run();
        // The page whose rule does not match is not even created, and skipping it is no error.
        QCOMPARE(fx.FolderNames("web"), QStringList{"song.txt"});
        fx.SetCurrent("Advert", 14);
        fx.Run();
        // In the second run the song page is the one skipped. It keeps the text of the first run
        // instead of being emptied or deleted.
        QCOMPARE(FileOutputFixture::ReadFile(fx.Path("web/song.txt")), QByteArray("Song"));
        QCOMPARE(FileOutputFixture::ReadFile(fx.Path("web/advert.txt")), QByteArray("Advert"));
        QCOMPARE(output->Status(), 4);
    }

    void statusWords_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("word");
        QTest::addColumn<int>("colour");
        // Yellow belongs to 0 alone, the window colour to 1 through 4, and red to the rest,
        // including codes without a word of their own.
        const int Y = StatusColorYellow, R = StatusColorRed, W = StatusColorWindow;
        QTest::newRow("0") << 0 << "Off" << Y;
        QTest::newRow("1") << 1 << "Connecting" << W;
        QTest::newRow("2") << 2 << "Connected" << W;
        QTest::newRow("3") << 3 << "Logging on" << W;
        QTest::newRow("4") << 4 << "OK" << W;
        QTest::newRow("5") << 5 << "Error" << R;
        QTest::newRow("6") << 6 << "Source File Prob." << R;
        QTest::newRow("7") << 7 << "Dest. File Prob." << R;
        QTest::newRow("8 ftp") << 8 << "Unknown" << R;
        // Codes beyond the known range and a negative one must end in the same fallback, not in an
        // empty word or an unset colour.
        for (int code : {9, 10, 11, 12, 13, -1})
            QTest::addRow("%d", code) << code << "Unknown" << R;
    }
    void statusWords() {
        QFETCH(int, status);
        QFETCH(QString, word);
        QFETCH(int, colour);
        // No fixture is needed: the word depends only on the status set here, not on settings or
        // folders.
        clsZNTFileOutput output;
        output.SetStatus(status);
        qint32 statusColor = 0;
        QCOMPARE(output.GetStatusString(statusColor), word);
        QCOMPARE(statusColor, colour);
        QCOMPARE(output.GetShortTypeDescription(), QString("File"));
    }

    // Zero has a wording of its own, and the singular applies to exactly one file, so 0, 1 and 2
    // cover the three forms.
    void informationString_data() {
        QTest::addColumn<int>("files");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << 0 << "No files to update";
        QTest::newRow("one") << 1 << "Update 1 file";
        QTest::newRow("two") << 2 << "Update 2 files";
    }
    // The parameters are left blank because the text depends on how many files there are, not on
    // what they contain.
    void informationString() {
        QFETCH(int, files);
        QFETCH(QString, text);
        clsZNTFileOutput output;
        for (int i = 0; i < files; ++i)
            output.AddUpdateFile(std::make_shared<clsFileParameters>());
        QCOMPARE(output.GetInformationString(), text);
    }

    // Positions count from 1. The test covers replacing within the range, setting beyond it,
    // removing within and beyond it, and reading past the end.
    void updateFileSetKeepsOrder() {
        clsZNTFileOutput output;
        QStringList names{"a", "b", "c"};
        for (const QString& name : names) {
            auto file = std::make_shared<clsFileParameters>();
            file->SetSourceFileName(name);
            output.AddUpdateFile(file);
        }
        // The lambda reads the output afresh at each call, so it reflects the change made just
        // before.
        const auto sources = [&] {
            QStringList list;
            for (int i = 1; i <= output.UpdateFileCount(); ++i)
                list << output.UpdateFile(i)->SourceFileName();
            return list;
        };
        auto replacement = std::make_shared<clsFileParameters>();
        replacement->SetSourceFileName("B");
        output.SetUpdateFile(2, replacement);
        QCOMPARE(sources(), (QStringList{"a", "B", "c"}));
        auto appended = std::make_shared<clsFileParameters>();
        appended->SetSourceFileName("d");
        // Position 9 lies beyond the three files present, so the file is added as the fourth and
        // no gap is left between.
        output.SetUpdateFile(9, appended);
        QCOMPARE(sources(), (QStringList{"a", "B", "c", "d"}));
        // Removing the first file moves the others down by one: B is now 1 and d is 3. Position 7
        // then no longer exists, and removing it changes nothing.
        output.RemoveUpdateFile(1);
        output.RemoveUpdateFile(7);
        QCOMPARE(sources(), (QStringList{"B", "c", "d"}));
        // Three files remain, so position 4 yields an empty result, which callers have to test
        // before using it.
        QVERIFY(!output.UpdateFile(4));
    }

    void settingsStoredAndRead() {
        FileOutputFixture fx;
        // The two destinations differ in having a folder. The first is split into "/srv/www/" and
        // a name, while the bare "two.htm" leaves the path empty.
        fx.WriteFileOutput({{"/srv/t1.htm", "/srv/www/one.htm"}, {"/srv/t2.htm", "two.htm"}});
        FileOutputFixture::SetFileValue("Output1.RefreshTagSeconds2", "30");
        FileOutputFixture::SetFileValue("Output1.UpdateRulesUsingItem2", "3");
        FileOutputFixture::SetFileValue("Output1.AddNoCache2", "0");
        FileOutputFixture::SetFileValue("Output1.SimpleTextFormat2", "<ZNT_NOW_ARTISTS>");
        clsZNTFileOutput* output = fx.Open();
        QVERIFY(output);
        QCOMPARE(output->UpdateFileCount(), 2);
        QCOMPARE(output->UpdateFile(1)->DestinationPath, QString("/srv/www/"));
        // Nothing was set for the first file, so it shows the defaults: AddNoCache is 1 and the
        // text format is the standard one. The values ending in 2 must reach the second file only.
        QCOMPARE(output->UpdateFile(1)->AddNoCache, 1);
        QCOMPARE(output->UpdateFile(1)->SimpleTextFormat,
                 clsFileParameters::DefaultSimpleTextFormat());
        QCOMPARE(output->UpdateFile(2)->RefreshTagSeconds, 30);
        QCOMPARE(output->UpdateFile(2)->UpdateRulesUsingItem, 3);
        QCOMPARE(output->UpdateFile(2)->AddNoCache, 0);
        QCOMPARE(output->CopyAdditionalFiles, 1);

        // An empty format is deleted when stored and read back as the default.
        output->UpdateFile(2)->SimpleTextFormat.clear();
        output->AlwaysCopyFiles = 1;
        QVERIFY(fx.service->StoreServiceInformation());
        // The "-" passed as the last argument is returned when a value is absent. Getting it back
        // for the format proves that the value is gone, not merely stored empty.
        const QString key = "Software\\Tolvane\\ZNT\\Service1\\File";
        QCOMPARE(GetRegistryString(HKEY_LOCAL_MACHINE, key, "Output1.SimpleTextFormat2", "-"),
                 QString("-"));
        // The 0 has to be written out. If it were dropped like the empty format, the next read
        // would turn it into the default of 1.
        QCOMPARE(GetRegistryString(HKEY_LOCAL_MACHINE, key, "Output1.AddNoCache2", "-"),
                 QString("0"));
        // A separate object knows nothing of the changes made in memory, so what it shows must
        // come from the stored values. The arguments 1, 1 lead to the Service1 key and Output1
        // used above.
        clsZNTFileOutput reread;
        reread.GetOutputInformation(1, 1);
        QCOMPARE(reread.UpdateFile(2)->SimpleTextFormat,
                 clsFileParameters::DefaultSimpleTextFormat());
        QCOMPARE(reread.UpdateFile(2)->SourceFileName(), QString("/srv/t2.htm"));
        QCOMPARE(reread.UpdateFile(2)->DestinationPath, QString());
        QCOMPARE(reread.AlwaysCopyFiles, 1);
        QCOMPARE(reread.Status(), 4);

        // Without stored flags an output reads 0; a new one starts copying.
        FileOutputFixture::SetFileValue("CopyAdditionalFiles1", QString());
        reread.GetOutputInformation(1, 1);
        // A new output starts at 1 and the earlier read gave 1 as well, so the 0 can only come
        // from reading settings in which the flag is absent.
        QCOMPARE(reread.CopyAdditionalFiles, 0);
        QCOMPARE(clsZNTFileOutput().CopyAdditionalFiles, 1);
        // The status is 0 until settings have been read; reading them brought the other object to
        // 4.
        QCOMPARE(clsZNTFileOutput().Status(), 0);
    }
};

// The guiless variant sets up a QCoreApplication, which gives waitFor an event loop without
// needing a display. The moc include has to follow because the Q_OBJECT class is defined in this
// source file and not in a header.
QTEST_GUILESS_MAIN(TestFileOutput)
#include "tst_fileoutput.moc"
