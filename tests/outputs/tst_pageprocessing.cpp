/*
 * Tests the page work that comes before an output sends anything: stamping a page, undoing escaped
 * tags, naming the run's files, deciding whether a page is due, cutting a page into chunks and
 * running a whole list of pages. The smaller steps are data-driven, each row one input with its
 * expected result. The last three tests pass file lists to ProcessPages and look at what reaches
 * the output, whose place RecordingSteps takes. A TextBuffer carries the page: a test fills it,
 * the step edits it in place and the test reads its text back.
 */
#include "BoundedCall.h"
#include "core/OutputFactory.h"
#include "core/OutputTypes.h"
#include "core/Service.h"
#include "outputs/PageProcessing.h"
#include "platform/Clock.h"
#include "platform/TolvaneHome.h"
#include "platform/richtext/TextBuffer.h"
#include "sources/TemplateEngine.h"

#include <QCoreApplication>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <QtTest>

using namespace PageProcessing;

namespace {

QString Filler(qsizetype length) {
    return QString(length, QLatin1Char('x'));
}

// A page of `length` characters with `text` placed at 1-based `position`.
QString PageWith(qsizetype length, qsizetype position, const QString& text) {
    // Subtracting 1 turns the 1-based position into QString's index, so position 2100 lands at
    // index 2099. As many characters go out as come in, which keeps the page at its length while
    // the text ends inside it; a text running past the end would make the page longer.
    QString page = Filler(length);
    page.replace(position - 1, text.size(), text);
    return page;
}

// Records what the shared processing hands to its output.
class RecordingSteps : public Steps {
public:
    // Written through SetStatus during a run and read by the tests afterwards. It stays 0 unless a
    // problem is reported; 6 is the value expected for a missing or oversized template and for an
    // empty file list.
    qint32 status = 0;
    qint32 copies = 1;
    // Answer given by KeepsSavedPages. While it is false the saved pages are expected to be gone
    // once the run is over.
    bool keep = false;
    QStringList uploads;       // every AddToUploadFilesList call, in order
    QStringList kept;          // every AddToKeptFilesList call, in order
    QStringList placed;        // TempFilename of each PlacePage call
    QList<QByteArray> content; // the saved page of each call
    QStringList savedPaths;

    qint32 Status() override { return status; }
    void SetStatus(qint32 vNewValue) override { status = vNewValue; }
    qint32 CopiesAdditionalFiles() const override { return copies; }
    void AddToUploadFilesList(const QString& Filename, bool) override { uploads << Filename; }
    void AddToKeptFilesList(const QString& Filename) override { kept << Filename; }
    void PlacePage(clsFileParameters& file, const QString& savedPage) override {
        placed << file.TempFilename;
        savedPaths << savedPage;
        QFile saved(savedPage);
        // The page has to be read here, during the call, because its file is removed by the end of
        // the run. A page that cannot be opened leaves a marker, so the list keeps one entry per
        // call and the comparison shows what went wrong.
        content << (saved.open(QIODevice::ReadOnly) ? saved.readAll() : QByteArray("<missing>"));
    }
    bool KeepsSavedPages() const override { return keep; }
};

} // namespace

class TestPageProcessing : public QObject {
    Q_OBJECT

    OutputFactory m_factory;

    static clsZNTItemInfo Item(const QString& name, qint32 type) {
        clsZNTItemInfo item;
        item.ItemName = name;
        item.Artists = name + " Artists";
        item.ItemType = type;
        return item;
    }

private slots:
    void initTestCase() {
        // The stamp spells out the weekday and the month and carries the program version, so both
        // are pinned before any test runs. With the machine's own locale the expected text could
        // come out in another language.
        QLocale::setDefault(QLocale::c());
        QCoreApplication::setApplicationVersion("2.5.7");
    }

    void updateStamp_data() {
        QTest::addColumn<QString>("page");
        QTest::addColumn<int>("refresh");
        QTest::addColumn<int>("noCache");
        QTest::addColumn<QString>("stamped");
        const QString comment =
            "<!-- ZNT last updated this file...12:00:00 Wednesday, 31 January 2024 -->\r\n"
            "<meta content=\"Tolvane ZNT 2.5.7\" name=\"RE-GENERATOR\">\r\n";
        // The second line end leaves an empty line between the stamp and the rest of the page.
        const QString end = "<!-- End of ZNT modifications -->\r\n\r\n";
        const QString noCache = "<meta http-equiv=\"pragma\" content=\"no-cache\">\r\n"
                                "<meta http-equiv=\"Expires\" content=\"0\">\r\n";
        // Zero for refresh and noCache leaves out their meta lines, so just the comment, the
        // generator line and the end marker go in.
        QTest::newRow("three lines")
            << "<html>\r\n<body/>" << 0 << 0 << "<html>\r\n" + comment + end + "<body/>";
        QTest::newRow("all lines")
            << "<HTML>\r\n"
            << 30 << 1
            << "<HTML>\r\n" + comment + "<meta HTTP-EQUIV=\"REFRESH\" CONTENT=\"30\">\r\n" +
                   noCache + end;
        // The stamp goes in after the line that holds the tag, not directly after the tag: the x
        // stays in front of it and the y follows it. The tag is found in mixed case and with
        // attributes, and a noCache of 5 counts like 1.
        QTest::newRow("rest of the tag line stays")
            << "<!doctype>\r\n<HtMl lang=\"en\">x\r\ny" << 0 << 5
            << "<!doctype>\r\n<HtMl lang=\"en\">x\r\n" + comment + noCache + end + "y";
        QTest::newRow("no html") << "<xml>\r\n<a/>\r\n" << 10 << 1 << "<xml>\r\n<a/>\r\n";
        // The stamp needs a line end after the tag to go behind. Without one the page stays as it
        // was, even though refresh and noCache are set.
        QTest::newRow("html on last line") << "<p>\r\n<html>" << 10 << 1 << "<p>\r\n<html>";
        QString unixStamp = comment + noCache + end;
        unixStamp.replace("\r\n", "\n");
        QTest::newRow("unix line ends") << "<html>\n<body/>\n"
                                        << 0 << 1 << "<html>\n" + unixStamp + "<body/>\n";
        // The first line ends in LF but the line with the tag ends in CRLF, and the stamp is
        // expected with CRLF.
        QTest::newRow("each page keeps its own line end")
            << "<p>\n<html>x\r\ny" << 0 << 0 << "<p>\n<html>x\r\n" + comment + end + "y";
        QTest::newRow("html on last line, unix") << "<p>\n<html>" << 10 << 1 << "<p>\n<html>";
    }
    void updateStamp() {
        QFETCH(QString, page);
        QFETCH(int, refresh);
        QFETCH(int, noCache);
        QFETCH(QString, stamped);
        ManualClock clock(QDateTime(QDate(2024, 1, 31), QTime(12, 0)));
        // The fixed clock must be in force before the stamp is made. 31 January 2024 at 12:00 is
        // the Wednesday in the expected comment line.
        ScopedClock scoped(clock);
        TextBuffer buffer;
        buffer.SetText(page);
        InsertHtmlUpdateTags(buffer, refresh, noCache);
        QCOMPARE(buffer.Text(), stamped);
    }

    void restoreEscapedTags_data() {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("restored");
        QTest::newRow("at the first character") << "&lt;ZNT_NOW_ITEMNAME&gt; x"
                                                << "<ZNT_NOW_ITEMNAME> x";
        QTest::newRow("back to back") << "&lt;ZNT_A&gt;&lt;ZNT_B&gt;"
                                      << "<ZNT_A><ZNT_B>";
        // The ZNT_ prefix comes back in upper case while the rest of the name keeps its letters,
        // so znt_b turns into ZNT_b.
        QTest::newRow("any letter case") << "a&LT;znt_b&GT;c"
                                         << "a<ZNT_b>c";
        QTest::newRow("url lower hex") << "%3cZNT_A%3e"
                                       << "<ZNT_A>";
        QTest::newRow("url upper hex") << "%3CZNT_A%3E"
                                       << "<ZNT_A>";
        QTest::newRow("both forms") << "&lt;ZNT_A&gt;%3cZNT_B%3e"
                                    << "<ZNT_A><ZNT_B>";
        // The opening is restored even when no closing form follows.
        QTest::newRow("no end") << "&lt;ZNT_A"
                                << "<ZNT_A";
        // The first opening takes the next closing form, although that one was written for ZNT_B.
        // The search then goes on behind it, which leaves the second opening escaped.
        QTest::newRow("end belongs to a later tag") << "&lt;ZNT_A x &lt;ZNT_B&gt; y"
                                                    << "<ZNT_A x &lt;ZNT_B> y";
        // An escaped bracket counts as a tag start when the full ZNT_ prefix follows; &lt;ZN at
        // the end of the page falls short of it.
        QTest::newRow("plain entities stay") << "&lt;b&gt; &lt;ZN"
                                             << "&lt;b&gt; &lt;ZN";
    }
    void restoreEscapedTags() {
        QFETCH(QString, page);
        QFETCH(QString, restored);
        TextBuffer buffer;
        buffer.SetText(page);
        RestoreEscapedTags(buffer);
        QCOMPARE(buffer.Text(), restored);
    }

    void runNames_data() {
        QTest::addColumn<QString>("destination");
        QTest::addColumn<int>("versions");
        QTest::addColumn<QString>("finalName");
        QTest::addColumn<QString>("tempName");
        // The index 3 goes in once for the final name and once more for the temporary one: now.htm
        // gives now3.htm, and now3 gives now33.tmp.
        QTest::newRow("versions") << "C:\\Web\\now.htm" << 1 << "C:\\Web\\now3.htm"
                                  << "C:\\Web\\now33.tmp";
        QTest::newRow("no versions") << "C:\\Web\\now.htm" << 0 << "C:\\Web\\now.htm"
                                     << "C:\\Web\\now.tmp";
        QTest::newRow("no extension") << "C:\\Web\\now" << 0 << "C:\\Web\\now"
                                      << "C:\\Web\\now.tmp";
        QTest::newRow("no extension, versions") << "C:\\Web\\now" << 1 << "C:\\Web\\now3"
                                                << "C:\\Web\\now33.tmp";
        // A dot in a folder name must not be taken for the start of an extension, or the path
        // would be cut at /srv/a.
        QTest::newRow("dot in folder") << "/srv/a.b/now" << 0 << "/srv/a.b/now"
                                       << "/srv/a.b/now.tmp";
        // A trailing dot is an empty extension, and the dot is lost from the final name too.
        QTest::newRow("name ends in dot") << "/srv/now." << 0 << "/srv/now"
                                          << "/srv/now.tmp";
        // The extension starts at the last dot, so the index goes between now.x and .htm.
        QTest::newRow("two dots") << "pages/now.x.htm" << 1 << "pages/now.x3.htm"
                                  << "pages/now.x33.tmp";
    }
    void runNames() {
        QFETCH(QString, destination);
        QFETCH(int, versions);
        QFETCH(QString, finalName);
        QFETCH(QString, tempName);
        const RunNames names = MakeRunNames(destination, versions, 3);
        QCOMPARE(names.FinalDestinationFileName, finalName);
        QCOMPARE(names.TempFilename, tempName);
    }

    void updateRules_data() {
        QTest::addColumn<int>("useRules");
        QTest::addColumn<int>("flags");
        QTest::addColumn<int>("usingItem");
        QTest::addColumn<bool>("due");
        // The slots: current a song, next 1 an advert, previous 1 a jingle,
        // coming soon without a type.
        QTest::newRow("no rules") << 0 << 0 << 0 << true;
        // The flags are a set of bits, one per kind of item: 8 lets a page go out for a song, 1
        // for an advert, 2 for a cart and 4 for a jingle.
        QTest::newRow("song page, current song") << 1 << 8 << 0 << true;
        QTest::newRow("advert page, current song") << 1 << 1 << 0 << false;
        QTest::newRow("advert page, next advert") << 1 << 1 << 1 << true;
        QTest::newRow("cart page, next advert") << 1 << 2 << 1 << false;
        QTest::newRow("jingle page, previous jingle") << 1 << 4 << 2 << true;
        // 59 is 63 without the jingle bit 4, that is 1 + 2 + 8 + 16 + 32, so the previous item, a
        // jingle, finds no bit of its own.
        QTest::newRow("all but jingle, previous jingle") << 1 << 59 << 2 << false;
        // An item without a type matches no bit. Its page is due when no flag is set, and the next
        // row shows that a single flag, here 32, is enough to hold it back.
        QTest::newRow("no flags, coming without type") << 1 << 0 << 3 << true;
        QTest::newRow("any flag, coming without type") << 1 << 32 << 3 << false;
        QTest::newRow("no flags, current song") << 1 << 0 << 0 << false;
        // Choices 0 to 3 stand for current, next, previous and coming soon. With any other choice,
        // as 4 here, there is no item to judge and the page is due.
        QTest::newRow("other item choice") << 1 << 0 << 4 << true;
    }
    void updateRules() {
        QFETCH(int, useRules);
        QFETCH(int, flags);
        QFETCH(int, usingItem);
        QFETCH(bool, due);
        clsZNTService service(m_factory);
        // The four slots get four different types, so a rule that looked at the wrong slot would
        // give a different answer in the rows above.
        service.SetCurrentItem(Item("Song", 7));
        service.SetNextItem(1, Item("Advert", 14));
        service.SetPreviousItem(1, Item("Jingle", 3));
        service.SetComingSoonItem(Item("Nothing", 0));
        clsFileParameters file;
        file.UseUpdateRules = useRules;
        file.UpdateRulesFlags = flags;
        file.UpdateRulesUsingItem = usingItem;
        QCOMPARE(PageIsDue(file, service), due);
    }

    void chunkLength_data() {
        QTest::addColumn<QString>("page");
        QTest::addColumn<qsizetype>("length");
        const QString section = "[(<ZNT_NOW_ITEMTYPE>=Song)<ZNT_NOW_ITEMNAME> by ";
        QTest::newRow("short page in one piece")
            << PageWith(1500, 1440, section + "]") << qsizetype(1500);
        // The section starts at index 1989 and closes at index 2099, so a cut at 2000 would split
        // it. The chunk ends before its opening bracket instead. The chained replace works on
        // 0-based indexes, unlike PageWith.
        QTest::newRow("section open at the end")
            << PageWith(5000, 2100, "]").replace(1989, section.size(), section) << qsizetype(1989);
        // The tag covers indexes 1994 to 2009, across the 2000 mark, so the cut moves back to its
        // first character.
        QTest::newRow("tag at the end")
            << PageWith(5000, 1995, "<ZNT_NOW_ARTIST>") << qsizetype(1994);
        QTest::newRow("no construct") << Filler(5000) << qsizetype(2000);
        // Tag and section together cover indexes 1950 to 1998 and would fit below 2000, yet the
        // cut is expected in front of the whole section rather than behind it.
        QTest::newRow("tag opening a closed section")
            << PageWith(5000, 1951, section + "]") << qsizetype(1950);
        // The late tag starts at index 1979, inside a section that opened at 1899. Cutting at the
        // tag would separate the section from its closing bracket at 1996, so the cut goes back to
        // the section's start.
        QTest::newRow("tag inside a closed section")
            << PageWith(5000, 1980, "<ZNT_NOW_ARTISTS>]").replace(1899, section.size(), section)
            << qsizetype(1899);
        // Moving the cut back to this section would give a chunk of length 0 and the page would
        // never advance, so the whole page is taken as one chunk.
        QTest::newRow("section from the start never closing")
            << PageWith(5000, 1, section) << qsizetype(5000);
        // Cutting before the open section at index 30 leaves a short chunk that begins with a tag,
        // and cutting before that tag would leave nothing. The whole page is the expected way out.
        QTest::newRow("tag at the start of a short cut chunk")
            << PageWith(5000, 1, "<ZNT_NOW_ITEMNAME>").replace(30, section.size(), section)
            << qsizetype(5000);
    }
    void chunkLength() {
        QFETCH(QString, page);
        QFETCH(qsizetype, length);
        QCOMPARE(ChunkLength(page, 0), length);
    }

    // Chunk by chunk, a page comes out as the engine makes it in one piece,
    // and every page ends, whatever its sections and tags.
    void expandPage_data() { chunkLength_data(); }
    void expandPage() {
        QFETCH(QString, page);
        clsZNTService service(m_factory);
        service.SetCurrentItem(Item("Song", 7));
        QStringList wholeFiles;
        // The engine's result for the undivided page is the reference. Comparing with it, rather
        // than with fixed text, lets this test reuse the chunk rows; their length column goes
        // unread here.
        const QString whole = ExpandTemplate(page, service, QString(), wholeFiles, false);
        TextBuffer buffer;
        buffer.SetText(page);
        QStringList files;
        ExpandPage(buffer, service, QString(), files);
        QCOMPARE(buffer.Text(), whole);
    }

    // The run file list is shared by all pages of a run: page 2 hands page
    // 1's files on again, a file that does not exist is still named, a
    // refused one is kept, not copied, and the private temporary files are
    // removed.
    void runOverPages() {
        QTemporaryDir home;
        // Makes the fresh folder the program's root. The pictures sit in a second folder outside
        // it, so logo.jpg is the one picture refused for its place.
        qputenv("TOLVANE_HOME", home.path().toLocal8Bit());
        QTemporaryDir pictures;
        const QString a = pictures.filePath("a.jpg");
        const QString b = pictures.filePath("b.jpg");
        const QString missing = pictures.filePath("missing.jpg");
        const QString inRoot = home.filePath("logo.jpg");
        const QString source1 = home.filePath("one.htm");
        const QString source2 = home.filePath("two.txt");
        // The elements of a braced list in a range-for must share one type, which is why each text
        // is spelled as a QByteArray.
        for (const auto& [path, text] :
             {std::pair{source1, QByteArray("<html>\r\n<ZNT_NOW_PICTUREFILENAME>")},
              std::pair{source2, QByteArray("<ZNT_NEXT1_PICTUREFILENAME_1>,"
                                            "<ZNT_NEXT1_PICTUREFILENAME_2>,"
                                            "<ZNT_NEXT1_PICTUREFILENAME_3>")},
              std::pair{a, QByteArray("a")}, std::pair{b, QByteArray("b")},
              std::pair{inRoot, QByteArray("logo")}}) {
            // The file closes at the end of each turn, which flushes its text before the run reads
            // it.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(text);
        }
        clsZNTService service(m_factory);
        clsZNTItemInfo current = Item("Song", 7);
        current.AddPictureFile(a);
        service.SetCurrentItem(current);
        clsZNTItemInfo next = Item("Next", 7);
        next.AddPictureFile(missing);
        next.AddPictureFile(b);
        next.AddPictureFile(inRoot);
        service.SetNextItem(1, next);
        // This index appears once in the final names and twice in the temporary ones: one4.htm and
        // one44.tmp.
        service.LastUpdateOnServerIndex = 4;

        FileParametersList files;
        // The third template is never created, so the list ends with a source that cannot be
        // loaded.
        for (const QString& source : {source1, source2, home.filePath("missing.txt")}) {
            auto file = std::make_shared<clsFileParameters>();
            file->SetSourceFileName(source);
            file->SetDestinationFileName("/www/" + QFileInfo(source).fileName());
            file->UseMultipleVersions = 1;
            files.push_back(file);
        }
        TextBuffer page;
        RecordingSteps steps;
        // The entry left from an earlier run must be gone afterwards, which shows that the run
        // starts the list afresh.
        QStringList runFiles{"stale"};
        const RunResult result = ProcessPages(files, service, &page, steps, runFiles);
        QVERIFY(result.HadFiles && result.PageChosen);
        QCOMPARE(runFiles, (QStringList{a, missing, b, inRoot}));
        // The missing picture is still named: its published copy stays. So
        // does that of the picture refused for lying inside the root.
        QCOMPARE(steps.uploads, (QStringList{a, a, missing, b}));
        QCOMPARE(steps.kept, QStringList{inRoot});
        QCOMPARE(steps.placed, (QStringList{"/www/one44.tmp", "/www/two44.tmp"}));
        QCOMPARE(files[0]->FinalDestinationFileName, QString("/www/one4.htm"));
        QVERIFY(steps.content[0].startsWith("<html>\r\n<!-- ZNT last updated"));
        QVERIFY(steps.content[0].endsWith("a.jpg"));
        // The tags give bare file names, for the missing and the refused picture as well.
        QCOMPARE(steps.content[1], QByteArray("missing.jpg,b.jpg,logo.jpg"));
        // The missing template is a source problem and is not chosen.
        QCOMPARE(steps.status, 6);
        QVERIFY(files[0]->UpdateMe && files[1]->UpdateMe && !files[2]->UpdateMe);
        // Checks that the paths handed to PlacePage lay in the program's temporary folder and that
        // no file is left there.
        for (const QString& saved : steps.savedPaths) {
            QVERIFY(saved.startsWith(TolvaneHome::tempDir()));
            QVERIFY(!QFile::exists(saved));
        }
    }

    // A template larger than any page could be is not read: a source
    // problem, and no page is made from it.
    void oversizedTemplateIsNotLoaded() {
        QTemporaryDir home;
        qputenv("TOLVANE_HOME", home.path().toLocal8Bit());
        const QString source = home.filePath("huge.htm");
        {
            QFile file(source);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // One byte over the limit, set by resizing so that no content has to be written.
            QVERIFY(file.resize(TextBuffer::MaxFileBytes + 1));
        }
        clsZNTService service(m_factory);
        service.SetCurrentItem(Item("Song", 7));
        auto file = std::make_shared<clsFileParameters>();
        file->SetSourceFileName(source);
        file->SetDestinationFileName("/www/huge.htm");
        FileParametersList files{file};
        // Bounded: a page made from such a file takes a long while.
        const auto outcome = BoundedCall::Run([&] {
            TextBuffer page;
            RecordingSteps steps;
            QStringList runFiles;
            ProcessPages(files, service, &page, steps, runFiles);
            // The checks are folded into one result because QVERIFY and QCOMPARE leave with a
            // plain return, which a lambda returning bool cannot do.
            return steps.status == 6 && steps.placed.isEmpty() && page.Text().isEmpty();
        });
        QCOMPARE(OutcomeName(outcome), "true");
    }

    void noTemplateFiles() {
        clsZNTService service(m_factory);
        FileParametersList files;
        TextBuffer page;
        RecordingSteps steps;
        QStringList runFiles;
        const RunResult result = ProcessPages(files, service, &page, steps, runFiles);
        QVERIFY(!result.HadFiles && !result.PageChosen);
        // An empty list counts as a source problem as well, so it ends with the same status as a
        // missing template.
        QCOMPARE(steps.status, 6);
    }
};

QTEST_GUILESS_MAIN(TestPageProcessing)
#include "tst_pageprocessing.moc"
