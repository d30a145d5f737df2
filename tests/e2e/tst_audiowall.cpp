#include "E2eGui.h"
#include "E2eHarness.h"
#include "playout/CartRecord.h"

#include <QDir>
#include <QtTest>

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

    // A cart folder with the wall's settings and, unless `list` is empty,
    // part `part`'s list file.
    bool MakeCartFolder(const QString& name, int part, const QByteArray& list) {
        return QDir().mkpath(Folder(name)) &&
               WriteFile(Folder(name + "/Audwall.ini"),
                         "[Audiowall]\r\nNoCarts=2000\r\nVersion=2.6\r\n") &&
               (list.isEmpty() ||
                WriteFile(Folder(name + QString("/Carts%1.lst").arg(part)), list));
    }

    bool Start() {
        if (!MakeCartFolder("carts1", 1, ListOfOne("First Part")) ||
            !MakeCartFolder("carts2", 2, ListOfOne("Blue Monday")) ||
            !QDir().mkpath(Folder("data")) || !QDir().mkpath(Folder("windows")) ||
            !WriteFile(Folder("windows/castrel.ini"), ("[FileLocations]\r\nData=" + Folder("data") +
                                                       "\r\nCarts1=" + Folder("carts1") +
                                                       "\r\nCarts2=" + Folder("carts2") + "\r\n")
                                                          .toUtf8()))
            return Fail("no playout files");
        if (!WriteFile(station.Path("page.tpl"), "Now: <ZNT_NOW_ITEMNAME>|Cart: "
                                                 "<ZNT_NOW_CARTLINE1>"))
            return Fail("no template");
        station.Seed([&](clsZNTService& service) {
            service.AddFileOutput(
                FileOutputFor(station.Path("page.tpl"), station.Path("published.txt")));
        });
        QProcessEnvironment extra;
        m_gui.AddTo(extra);
        if (!station.Start({"/DEBUG"}, extra))
            return Fail(station.Error());
        return m_gui.Connect() || Fail("the GUI driver does not answer");
    }

    // Runs a GUI command until the driver takes it (a window still coming up).
    bool Do(const QStringList& words) {
        return m_gui.OkWithin(words, kLookMs) || Fail(m_gui.Error());
    }
    bool Gone(const QString& title) {
        return m_gui.GoneWithin(title, kLookMs) || Fail(m_gui.Error());
    }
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

    // The controller sends cart 1001 under `name`; the File output publishes
    // `cartLine` as its first cart line.
    bool Publishes(const QByteArray& name, const QByteArray& cartLine) {
        if (!station.controller.Send("SET_CURRENT_ITEM CartNumber=1001 ItemName=" + name))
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
    // folder cannot hold its Logs folder: while that is reported, a cart of
    // part 2 is not read from the list of the folder it left; after the
    // dialog, from the list of its new folder.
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
        const QString report = wall.Answer("OK");
        QVERIFY2(report.contains("while creating the Logs directory"),
                 qPrintable(report + "\n" + wall.Error()));
        CHECK(wall.Gone(kLocations));
        CHECK(wall.Publishes("After", "New Place"));
        QVERIFY2(wall.station.Stop(), qPrintable(wall.station.znt.Output()));
    }
};

QTEST_GUILESS_MAIN(AudioWallTest)
#include "tst_audiowall.moc"
