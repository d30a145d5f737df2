#include "E2eGui.h"
#include "E2eHarness.h"
#include "NothingWritten.h"
#include "UnreadableFile.h"
#include "WatchedFifo.h"
#include "playout/CartRecord.h"

#include <QDir>
#include <QtTest>

#include <memory>
#include <vector>

using namespace e2e;

namespace {

// The bound on one look at the program (a window, a published file).
constexpr int kLookMs = 10000;
const QString kLocations = QStringLiteral("Castrel File Locations");

// A list file of one cart record titled `title` (the part's first cart).
QByteArray ListOfOne(const QString& title) {
    CartInfo info;
    info.Title1 = FitCartTitle(title);
    info.Title2 = FitCartTitle(QString());
    info.Title3 = FitCartTitle(QString());
    info.Length = 10;
    return ConvertCartInfoToListRecord(info).toBytes();
}

// Service 1 with a File output publishing the current item's name and first
// cart line, on an audio wall of 2000 carts: part 1 in "carts1", part 2 in
// "carts2", both lists there. The built znt runs on it with the GUI driver.
class WallStation {
public:
    WallStation() : m_gui(station.Path("driver.sock")) {}

    Station station;

    QString Folder(const QString& name) const { return station.Path(name); }

    // The number of carts in each cart folder's Audwall.ini.
    QByteArray cartCount = "2000";
    // The folder of each part, from part 1 on, in the playout INI.
    QStringList partFolders = {"carts1", "carts2"};

    // A cart folder with the wall's settings and, unless `list` is empty,
    // part `part`'s list file.
    bool MakeCartFolder(const QString& name, int part, const QByteArray& list) {
        return QDir().mkpath(Folder(name)) &&
               WriteFile(Folder(name + "/Audwall.ini"),
                         "[Audiowall]\r\nNoCarts=" + cartCount + "\r\nVersion=2.6\r\n") &&
               (list.isEmpty() ||
                WriteFile(Folder(name + QString("/Carts%1.lst").arg(part)), list));
    }

    bool Start() { return Prepare() && Run(); }

    // The playout files and the service's settings.
    bool Prepare() {
        QByteArray locations = "[FileLocations]\r\nData=" + Folder("data").toUtf8() + "\r\n";
        for (int part = 1; part <= partFolders.size(); ++part)
            locations +=
                QString("Carts%1=%2\r\n").arg(part).arg(Folder(partFolders[part - 1])).toUtf8();
        if (!MakeCartFolder("carts1", 1, ListOfOne("First Part")) ||
            !MakeCartFolder("carts2", 2, ListOfOne("Blue Monday")) ||
            !QDir().mkpath(Folder("data")) || !QDir().mkpath(Folder("windows")) ||
            !WriteFile(Folder("windows/castrel.ini"), locations))
            return Fail("no playout files");
        if (!WriteFile(station.Path("page.tpl"), "Now: <ZNT_NOW_ITEMNAME>|Cart: "
                                                 "<ZNT_NOW_CARTLINE1>"))
            return Fail("no template");
        station.Seed([&](clsZNTService& service) {
            service.AddFileOutput(
                FileOutputFor(station.Path("page.tpl"), station.Path("published.txt")));
        });
        return true;
    }

    // Starts znt on what Prepare made.
    bool Run() {
        QProcessEnvironment extra;
        m_gui.AddTo(extra);
        if (!station.Start({"/DEBUG"}, extra))
            return Fail(station.Error());
        return m_gui.Connect() || Fail("the GUI driver does not answer");
    }

    // Starts znt on what Prepare made and answers the message boxes of its
    // start with `answers`, in order (their texts in Boxes()); then the
    // controller logs on.
    bool RunAnswering(const QStringList& answers) {
        QProcessEnvironment extra;
        m_gui.AddTo(extra);
        if (!station.znt.Start({"/DEBUG"}, extra))
            return Fail("znt did not start");
        if (!m_gui.Connect())
            return Fail("the GUI driver does not answer");
        for (const QString& button : answers) {
            m_boxes << m_gui.Answer(button);
            if (m_boxes.last().isEmpty())
                return Fail(m_gui.Error());
        }
        return station.controller.LogOn(station.ControlNumber(), "Castrel",
                                        station.ServiceName()) ||
               Fail(station.controller.Error());
    }
    QStringList Boxes() const { return m_boxes; }

    // Runs a GUI command until the driver takes it (a window still coming up).
    bool Do(const QStringList& words) {
        return m_gui.OkWithin(words, kLookMs) || Fail(m_gui.Error());
    }
    bool Gone(const QString& title) {
        return m_gui.GoneWithin(title, kLookMs) || Fail(m_gui.Error());
    }
    // The visible windows, as the driver lists them.
    QString Windows() { return m_gui.Do({"windows"}); }
    // Waits until a message box is up.
    bool BoxUp() {
        return WaitUntil([&] { return m_gui.Do({"windows"}).contains("QMessageBox:"); }, kLookMs) ||
               Fail("no message box came up");
    }
    // Answers the message box that is up; its text, "" when none came.
    QString Answer(const QString& button) {
        const QString text = m_gui.Answer(button);
        if (text.isEmpty())
            Fail(m_gui.Error());
        return text;
    }

    // The controller sends cart `cart` under `name`; the File output
    // publishes `cartLine` as its first cart line.
    bool Publishes(const QByteArray& name, const QByteArray& cartLine, int cart = 1001) {
        if (!station.controller.Send("SET_CURRENT_ITEM CartNumber=" + QByteArray::number(cart) +
                                     " ItemName=" + name))
            return Fail("the controller cannot send");
        const QByteArray expected = "Now: " + name + "|Cart: " + cartLine;
        return WaitUntil([&] { return ReadFile(station.Path("published.txt")) == expected; },
                         kLookMs) ||
               Fail("the File output published " +
                    QString::fromLatin1(ReadFile(station.Path("published.txt"))) + ", not " +
                    QString::fromLatin1(expected));
    }

    QString Error() const { return m_error; }

private:
    bool Fail(const QString& why) {
        m_error = why + "\nznt said: " + station.znt.Output().right(3000);
        return false;
    }

    Gui m_gui;
    QString m_error;
    QStringList m_boxes;
};

} // namespace

#define CHECK(x) QVERIFY2(x, qPrintable(wall.Error()))

// Cart lookups of item messages while the audio wall's folders change from
// the file-locations dialog and a message box is up.
class AudioWallTest : public QObject {
    Q_OBJECT

private slots:
    // Part 1 moved to a folder without a list: while znt asks whether to
    // create it there, a cart of part 2 (unchanged, its list open) is
    // published with its title.
    void lookupWhileCreateQuestionIsUp() {
        WallStation wall;
        CHECK(wall.MakeCartFolder("moved1", 1, QByteArray()));
        CHECK(wall.Start());
        CHECK(wall.Publishes("Before", "Blue Monday"));

        CHECK(wall.Do({"menu", "Castrel File Locations"}));
        CHECK(wall.Do({"set", kLocations, wall.Folder("carts1"), wall.Folder("moved1")}));
        CHECK(wall.Do({"click", kLocations, "OK"}));
        CHECK(wall.Gone(kLocations));
        CHECK(wall.BoxUp());

        CHECK(wall.Publishes("During", "Blue Monday"));
        const QString question = wall.Answer("No");
        QVERIFY2(question.startsWith("Part 1 of the AudioWall has not been found."),
                 qPrintable(question + "\n" + wall.Error()));
        CHECK(wall.Publishes("After", "Blue Monday"));
        QVERIFY(!QFile::exists(wall.Folder("moved1/Carts1.lst")));
        QVERIFY2(wall.station.Stop(), qPrintable(wall.station.znt.Output()));
    }

    // Part 2 moved to a folder with a list of its own, and the new data
    // folder cannot hold its Logs folder: while that is reported, OK has not
    // finished, and every item naming a cart of part 2 has it blank, read
    // neither from the list of the folder it left nor from the new one;
    // once OK has finished, it is read from the list of its new folder.
    void movedPartUnderTheLogsReport() {
        WallStation wall;
        CHECK(wall.MakeCartFolder("moved2", 2, ListOfOne("New Place")));
        CHECK(QDir().mkpath(wall.Folder("data2")));
        CHECK(WriteFile(wall.Folder("data2/Logs"), "a file where the folder would go"));
        CHECK(wall.Start());
        CHECK(wall.Publishes("Before", "Blue Monday"));

        CHECK(wall.Do({"menu", "Castrel File Locations"}));
        CHECK(wall.Do({"set", kLocations, wall.Folder("carts2"), wall.Folder("moved2")}));
        CHECK(wall.Do({"set", kLocations, wall.Folder("data"), wall.Folder("data2")}));
        CHECK(wall.Do({"click", kLocations, "OK"}));

        CHECK(wall.BoxUp());
        CHECK(wall.Publishes("During", ""));
        CHECK(wall.Publishes("StillDuring", ""));
        const QString report = wall.Answer("OK");
        QVERIFY2(report.contains("while creating the Logs directory"),
                 qPrintable(report + "\n" + wall.Error()));
        CHECK(wall.Gone(kLocations));
        CHECK(wall.Publishes("After", "New Place"));
        QVERIFY2(wall.station.Stop(), qPrintable(wall.station.znt.Output()));
    }

    // A wall of three parts. OK moves part 3 to a folder that is still to
    // be made, and part 2's folder cannot be made: while that is reported,
    // before OK has reached part 3, a cart of part 3 is published blank. OK
    // then makes part 3's folder, and the connect after it asks to create
    // its list there.
    void lookupBeforeOkReachesThePart() {
        WallStation wall;
        wall.cartCount = "3000";
        wall.partFolders << "carts3";
        CHECK(wall.MakeCartFolder("carts3", 3, ListOfOne("Third Part")));
        CHECK(wall.Start());
        CHECK(wall.Publishes("Before", "Third Part", 2001));

        CHECK(wall.Do({"menu", "Castrel File Locations"}));
        CHECK(wall.Do(
            {"set", kLocations, wall.Folder("carts2"), wall.Folder("carts2/Carts2.lst/Part2")}));
        CHECK(wall.Do({"set", kLocations, wall.Folder("carts3"), wall.Folder("new3")}));
        CHECK(wall.Do({"click", kLocations, "OK"}));
        CHECK(wall.BoxUp());
        CHECK(wall.Publishes("During", "", 2001));
        const QString cannotMake = wall.Answer("OK");
        QVERIFY2(cannotMake.contains("While Attempting to Create Directories"),
                 qPrintable(cannotMake + "\n" + wall.Error()));
        CHECK(wall.Gone(kLocations));

        CHECK(wall.BoxUp());
        const QString notFound = wall.Answer("OK");
        QVERIFY2(notFound.contains("Part2") && notFound.contains("could not be found"),
                 qPrintable(notFound + "\n" + wall.Error()));
        CHECK(wall.BoxUp());
        const QString question = wall.Answer("Yes");
        QVERIFY2(question.startsWith("Part 3 of the AudioWall has not been found."),
                 qPrintable(question + "\n" + wall.Error()));
        // The answer reaches znt before it makes the list: wait for the list.
        QVERIFY(WaitUntil([&] { return QFile::exists(wall.Folder("new3/Carts3.lst")); }, kLookMs));
        CHECK(wall.Publishes("After", "", 2001));
        CHECK(wall.Publishes("Unmoved", "First Part", 1));
        QVERIFY2(wall.station.Stop(), qPrintable(wall.station.znt.Output()));
    }

    // Audwall.ini holds a number of carts no audio wall has, for a wall of
    // eleven parts in one folder with their lists: znt comes up with no box,
    // writes nothing into the cart folder, answers on its control port and
    // publishes items, their carts blank; the log says why.
    void cartCountNoWallHas() {
        WallStation wall;
        wall.cartCount = "2000000000";
        wall.partFolders = QStringList(11, "carts1");
        CHECK(wall.Prepare());
        for (int part = 2; part <= 11; ++part) {
            QVERIFY(WriteFile(wall.Folder(QString("carts1/Carts%1.lst").arg(part)),
                              ListOfOne(QString("Part %1").arg(part))));
        }
        const QMap<QString, QByteArray> before = FolderContents(wall.Folder("carts1"));
        {
            // A regression writes megabytes, not the disk full.
            const FileSizeCap cap(16 * 1024 * 1024);
            CHECK(wall.Run());
        }
        CHECK(wall.Publishes("Refused", ""));
        const QString windows = wall.Windows();
        QVERIFY2(windows.startsWith("ok") && !windows.contains("QMessageBox:") &&
                     !windows.contains(kLocations),
                 qPrintable(windows));
        QVERIFY(FolderContents(wall.Folder("carts1")) == before);
        QVERIFY2(wall.station.installation.ProgramLog("znt").contains(
                     "Audio Wall not connected: NoCarts=2000000000 in Audwall.ini"),
                 qPrintable(wall.station.installation.ProgramLog("znt")));
        QVERIFY2(wall.station.Stop(), qPrintable(wall.station.znt.Output()));
    }

    // Cart lists that are there but cannot be opened (the station's user
    // may not read them): znt comes up with no box and no file-locations
    // dialog, also when no list can be opened, answers on its control port
    // and publishes, the carts of a refused list blank and the others with
    // their titles; the log says why. Once the list can be read, its carts
    // are read from it.
    void cartListThatCannotBeOpened_data() {
        QTest::addColumn<QList<int>>("refused"); // the parts whose list is refused
        QTest::newRow("part 1's list") << QList<int>{1};
        QTest::newRow("every list") << QList<int>{1, 2};
    }
    void cartListThatCannotBeOpened() {
        QFETCH(QList<int>, refused);
        WallStation wall;
        CHECK(wall.Prepare());
        std::vector<std::unique_ptr<UnreadableFile>> lists;
        for (int part : refused) {
            lists.push_back(std::make_unique<UnreadableFile>(
                wall.Folder(QString("carts%1/Carts%1.lst").arg(part))));
            QVERIFY2(lists.back()->IsPlaced(), "no file here refuses to be read");
        }
        CHECK(wall.Run());
        CHECK(wall.Publishes("Refused", "", 1));
        CHECK(wall.Publishes("Beside", refused.contains(2) ? "" : "Blue Monday", 1001));
        const QString windows = wall.Windows();
        QVERIFY2(windows.startsWith("ok") && !windows.contains("QMessageBox:") &&
                     !windows.contains(kLocations),
                 qPrintable(windows));
        const QString log = wall.station.installation.ProgramLog("znt");
        for (int part : refused)
            QVERIFY2(log.contains(QString("Carts%1.lst: opening failed, error ").arg(part)),
                     qPrintable(log));

        lists.clear();
        QVERIFY(WriteFile(wall.Folder("carts1/Carts1.lst"), ListOfOne("Mended")));
        CHECK(wall.Publishes("Mended", "Mended", 1));
        QVERIFY2(wall.station.Stop(), qPrintable(wall.station.znt.Output()));
    }

    // A named pipe as the item-data file (.INF) of a cart: znt never opens
    // it (the open would block the whole program until someone writes to
    // it), reads it as a missing file, and publishes the cart's item.
    void itemDataFileThatIsNoFile() {
        WallStation wall;
        CHECK(wall.Prepare());
        const WatchedFifo fifo(wall.Folder("carts2/CST01001.INF"));
        QVERIFY(fifo.IsValid());
        CHECK(wall.Run());
        CHECK(wall.Publishes("Piped", "Blue Monday"));
        CHECK(wall.Publishes("Again", "Blue Monday"));
        QVERIFY(!fifo.ReaderCame());
        QVERIFY(fifo.StillAFifo());
        QVERIFY2(wall.station.Stop(), qPrintable(wall.station.znt.Output()));
    }

    // A named pipe as part 2's cart list: znt never opens it and counts the
    // list as missing; asked whether to create it, No, and znt comes up,
    // answers on its control port and publishes: part 1's cart with its
    // title, part 2's blank.
    void cartListThatIsNoFile() {
        WallStation wall;
        CHECK(wall.Prepare());
        QVERIFY(QFile::remove(wall.Folder("carts2/Carts2.lst")));
        const WatchedFifo fifo(wall.Folder("carts2/Carts2.lst"));
        QVERIFY(fifo.IsValid());
        CHECK(wall.RunAnswering({"No"}));
        QVERIFY2(wall.Boxes().value(0).startsWith("Part 2 of the AudioWall has not been found."),
                 qPrintable(wall.Boxes().join('\n')));
        CHECK(wall.Publishes("First", "First Part", 1));
        CHECK(wall.Publishes("Piped", "", 1001));
        QVERIFY(!fifo.ReaderCame());
        QVERIFY(fifo.StillAFifo());
        QVERIFY2(wall.station.Stop(), qPrintable(wall.station.znt.Output()));
    }
};

QTEST_GUILESS_MAIN(AudioWallTest)
#include "tst_audiowall.moc"
