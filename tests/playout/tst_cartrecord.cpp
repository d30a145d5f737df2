// The cart list record, cart numbering, titles and cart file names.
#include "BoundedCall.h"
#include "NotAFile.h"
#include "PlayoutFixture.h"
#include "platform/Cp1252.h"
#include "playout/CartRecord.h"
#include "playout/CartStore.h"

#include <QtEndian>

// Pins down the 300-byte cart list record and the rules that turn a cart number into a part, a
// title and file names. The record tests convert one sample cart to bytes and back, looking at
// fixed offsets as well as at the round trip. The file name tests work on global state: the number
// of carts, the folder of each part and the switch for audio links, set by hand or through the
// fixture wall. That state must be in place before a name is asked for, because the name functions
// receive little more than the cart number.
class TestCartRecord : public QObject {
    Q_OBJECT

private slots:
    void recordLayoutFieldByField();
    void roundTripKeepsEveryCarriedField();
    void nulTailReadsAsBlanks();
    void cartPart_data();
    void cartPart();
    void trimmedTitle_data();
    void trimmedTitle();
    void untrimmedTitleIsAllThreeLines();
    void fileNames_data();
    void fileNames();
    void notesFileName_data();
    void notesFileName();
    void audioFileNameFollowsLink();
    void linkFileThatIsNoFile_data();
    void linkFileThatIsNoFile();
    void linkFileReadOnlyAtItsStart();
};

namespace {

// Most fields get a value of their own, so that two swapped fields do not cancel out. Negative
// numbers, a colour with the top bit set and -32768 show that signs survive the conversion.
CartInfo SampleCart() {
    CartInfo info;
    info.Title1 = FitCartTitle(QStringLiteral("Twenty characters!!!and the tail part"));
    info.Title2 = FitCartTitle(QStringLiteral("Caf\u00e9"));
    info.Title3 = FitCartTitle(QString());
    info.BackColor = qint32(0x80000012u);
    info.ForeColor = 0x00C0FFEE;
    info.EndingType = 2;
    info.Marker1 = 1.25f;
    info.Marker2 = 2.5f;
    info.CartInt1 = 1;
    info.CartInt5 = -5;
    info.CartDoubles = {0.5, -1.5, 2.25, 3, 4};
    info.CartInts = {9, 8, 7, 6, -32768};
    info.IntroStart = 0.75f;
    info.IntroEnd = 3.5f;
    info.Outro = 170;
    info.Length = 180;
    info.Start = 1;
    info.End = 179;
    info.Duration = 178;
    info.Marker3 = 5;
    info.Marker4 = 6;
    info.HasMarkers3And4 = -1;
    info.CartLong = 123456789;
    info.CartInt6 = -7;
    return info;
}

// The offset may be unaligned, as with the float at 190; qFromLittleEndian copes with that, where
// a cast pointer might not. The caller must keep the whole value inside the array.
template <typename T> T At(const QByteArray& bytes, int offset) {
    return qFromLittleEndian<T>(bytes.constData() + offset);
}

} // namespace

void TestCartRecord::recordLayoutFieldByField() {
    const QByteArray bytes = ConvertCartInfoToListRecord(SampleCart()).toBytes();
    QCOMPARE(bytes.size(), 300);
    QCOMPARE(bytes.mid(0, 20), QByteArray("Twenty characters!!!"));
    // A 50-character title is stored in two pieces: the first 20 characters in the block at the
    // start, the other 30 in a tail from offset 70 on. The tail is filled up with blanks.
    QCOMPARE(bytes.mid(70, 30), QByteArray("and the tail part").leftJustified(30, ' '));
    // The accented letter takes a single byte in code page 1252. In UTF-8 it would take two and
    // push the rest of the field along.
    QCOMPARE(bytes.mid(20, 4), QByteArray("Caf\xe9"));
    QCOMPARE(At<qint32>(bytes, 60), qint32(0x80000012u));
    QCOMPARE(At<qint32>(bytes, 64), 0x00C0FFEE);
    QCOMPARE(At<qint16>(bytes, 68), qint16(2));
    QCOMPARE(bytes.mid(160, 24), QByteArray(24, '\0'));
    QCOMPARE(At<qint32>(bytes, 184), 123456789);
    QCOMPARE(At<qint16>(bytes, 188), qint16(-7));
    QCOMPARE(At<float>(bytes, 190), 1.25f);
    QCOMPARE(At<float>(bytes, 194), 2.5f);
    QCOMPARE(At<qint16>(bytes, 198), qint16(0));
    QCOMPARE(At<qint16>(bytes, 200), qint16(0));
    QCOMPARE(At<qint16>(bytes, 202), qint16(1));
    QCOMPARE(At<qint16>(bytes, 210), qint16(-5));
    // The five doubles start at 212, 8 bytes apart, so the second is at 220. They end at 252,
    // where the five 16-bit numbers begin; the last of those is at 252 + 4 × 2 = 260.
    QCOMPARE(At<double>(bytes, 212 + 8), -1.5);
    QCOMPARE(At<qint16>(bytes, 252 + 8), qint16(-32768));
    QCOMPARE(At<float>(bytes, 262), 0.75f);
    // The times are floats 4 bytes apart from 262 on, which puts the fourth, Length, at 262 + 12 =
    // 274.
    QCOMPARE(At<float>(bytes, 274), 180.0f);
    QCOMPARE(At<float>(bytes, 286), 178.0f);
    QCOMPARE(At<float>(bytes, 294), 6.0f);
    QCOMPARE(At<qint16>(bytes, 298), qint16(-1));
}

void TestCartRecord::roundTripKeepsEveryCarriedField() {
    const CartInfo info = SampleCart();
    const QByteArray bytes = ConvertCartInfoToListRecord(info).toBytes();
    QCOMPARE(ConvertListRecordToCartInfo(CartListRecord::fromBytes(bytes)), info);

    // Fields the record carries for the playout system alone are dropped on
    // reading and written back as zeros.
    QByteArray foreign = bytes;
    foreign.replace(160, 8, "LISTTEXT");
    foreign[198] = 7;
    const CartInfo read = ConvertListRecordToCartInfo(CartListRecord::fromBytes(foreign));
    QCOMPARE(read, info);
    // Equal bytes show that the text at 160 and the 7 at 198 are gone, and that nothing else
    // changed on the way through CartInfo.
    QCOMPARE(ConvertCartInfoToListRecord(read).toBytes(), bytes);
}

void TestCartRecord::nulTailReadsAsBlanks() {
    CartListRecord record = ConvertCartInfoToListRecord(SampleCart());
    record.TitleTail[0] = QByteArray(30, '\0');
    // The length of 5 keeps the NUL and the two letters after it in the array. Reading must stop
    // at the NUL, so "cd" does not turn up in the title.
    record.TitleTail[1] = QByteArray("ab\0cd", 5);
    const CartInfo info = ConvertListRecordToCartInfo(CartListRecord::fromBytes(record.toBytes()));
    QCOMPARE(info.Title1, FitCartTitle(QStringLiteral("Twenty characters!!!")));
    QCOMPARE(info.Title2,
             FitCartTitle(QStringLiteral("Caf\u00e9") + QString(16, ' ') + QStringLiteral("ab")));
    QCOMPARE(info.Title1.size(), 50);
}

// A part covers 1000 carts, with the round number as its last: 1000 is still in part 1 and 1001
// opens part 2. Above 10000 everything falls into part 11, as does a negative number, while 0
// belongs to no part and gives 0.
void TestCartRecord::cartPart_data() {
    QTest::addColumn<int>("cart");
    QTest::addColumn<int>("part");
    QTest::newRow("1") << 1 << 1;
    QTest::newRow("1000") << 1000 << 1;
    QTest::newRow("1001") << 1001 << 2;
    QTest::newRow("9001") << 9001 << 10;
    QTest::newRow("10000") << 10000 << 10;
    QTest::newRow("10001") << 10001 << 11;
    QTest::newRow("123456") << 123456 << 11;
    QTest::newRow("-5") << -5 << 11;
    QTest::newRow("0") << 0 << 0;
}

void TestCartRecord::cartPart() {
    QFETCH(int, cart);
    QFETCH(int, part);
    QCOMPARE(GetCartPart(cart), part);
}

void TestCartRecord::trimmedTitle_data() {
    QTest::addColumn<QString>("line1");
    QTest::addColumn<QString>("line2");
    QTest::addColumn<QString>("line3");
    QTest::addColumn<QString>("title");
    const QString fifty(50, 'a');
    QTest::newRow("gap between words") << "Hello"
                                       << ""
                                       << "World"
                                       << "Hello World";
    // Each line holds 50 characters. A full line has no blank at its end, so the next one joins on
    // directly, while the blanks after a short line shrink to one, as in the row above.
    QTest::newRow("full line runs on") << fifty << "xyz"
                                       << "" << fifty + "xyz";
    // Blanks at the outer ends are dropped, but a double blank typed within a line stays.
    QTest::newRow("inner blanks kept") << "  two  words "
                                       << ""
                                       << ""
                                       << "two  words";
    QTest::newRow("all blank") << ""
                               << ""
                               << ""
                               << "";
}

void TestCartRecord::trimmedTitle() {
    QFETCH(QString, line1);
    QFETCH(QString, line2);
    QFETCH(QString, line3);
    QFETCH(QString, title);
    CartInfo info;
    info.Title1 = FitCartTitle(line1);
    info.Title2 = FitCartTitle(line2);
    info.Title3 = FitCartTitle(line3);
    QString out;
    // The title comes back twice, as the return value and in the output argument, and both have to
    // agree.
    QCOMPARE(GetCartTitle(info, true, out), title);
    QCOMPARE(out, title);
}

// Without trimming, the three lines are joined with their padding, so the result has 3 × 50 = 150
// characters even though only ten are letters.
void TestCartRecord::untrimmedTitleIsAllThreeLines() {
    CartInfo info;
    info.Title1 = FitCartTitle(QStringLiteral("Hello"));
    info.Title2 = FitCartTitle(QString());
    info.Title3 = FitCartTitle(QStringLiteral("World"));
    QString out;
    QCOMPARE(GetCartTitle(info, false, out), info.Title1 + info.Title2 + info.Title3);
    QCOMPARE(out.size(), 150);
}

void TestCartRecord::fileNames_data() {
    // The names are computed while the rows are being built, so the store has to be set up first.
    // The test slot only compares finished strings and does not depend on this state any more.
    ResetCartStore();
    NoCarts = 200000;
    CartPart[1].Directory = QStringLiteral("D:\\Carts");
    CartPart[2].Directory = QStringLiteral("E:\\Two");
    CartPart[10].Directory = QStringLiteral("D:\\Ten");
    CartPart[11].Directory = QStringLiteral("\\\\srv\\x");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    QTest::newRow("base") << GetCartBaseFileName(7) << "D:\\Carts\\CST00007";
    QTest::newRow("base part 2") << GetCartBaseFileName(1001) << "E:\\Two\\CST01001";
    QTest::newRow("base part 11") << GetCartBaseFileName(123456) << "\\\\srv\\x\\CST123456";
    QTest::newRow("base cart 0") << GetCartBaseFileName(0) << "";
    QTest::newRow("base above NoCarts") << GetCartBaseFileName(200001) << "";
    QTest::newRow("picture 1") << GetCartPictureFileName(7, 1) << "D:\\Carts\\CST00007.JPG";
    // Pictures 0 and 1 share the plain name; a number is added only for later ones, as in "-3".
    QTest::newRow("picture 0") << GetCartPictureFileName(7, 0) << "D:\\Carts\\CST00007.JPG";
    QTest::newRow("picture 3") << GetCartPictureFileName(7, 3) << "D:\\Carts\\CST00007-3.JPG";
    QTest::newRow("audio") << GetCartAudioFileName(7, false, false) << "D:\\Carts\\CST00007.WAV";
    // Cart 0 has an empty base name but still gets the extension, whereas a negative number gives
    // an empty string. Code that tests for an empty name will not catch cart 0.
    QTest::newRow("audio cart 0") << GetCartAudioFileName(0, false, false) << ".WAV";
    QTest::newRow("audio negative") << GetCartAudioFileName(-1, false, false) << "";
    // Cart 0 gets the folder of part 11, although GetCartPart puts it in part 0.
    QTest::newRow("part folder 0") << GetCartPartDirectory(0) << "\\\\srv\\x";
    QTest::newRow("part folder 10000") << GetCartPartDirectory(10000) << "D:\\Ten";
    QTest::newRow("part folder above") << GetCartPartDirectory(200001) << "";
}

void TestCartRecord::fileNames() {
    QFETCH(QString, name);
    QFETCH(QString, expected);
    QCOMPARE(name, expected);
}

void TestCartRecord::notesFileName_data() {
    QTest::addColumn<int>("cart");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("found");
    QTest::newRow("rtf") << 3 << "D:\\Playout\\Carts\\CST00003.RTF" << true;
    QTest::newRow("txt in lower case") << 8 << "D:\\Playout\\Carts\\CST00008.TXT" << true;
    // When there is no notes file, the RTF name is still returned, so only the flag tells whether
    // the file exists.
    QTest::newRow("none") << 9 << "D:\\Playout\\Carts\\CST00009.RTF" << false;
}

void TestCartRecord::notesFileName() {
    QFETCH(int, cart);
    QFETCH(QString, expected);
    QFETCH(bool, found);
    PlayoutFixture fixture;
    fixture.useFixtureWall();
    // Starting from the opposite of the expected value proves that the call sets the flag itself.
    bool wasFound = !found;
    QCOMPARE(GetCartNotesFileName(cart, wasFound), expected);
    QCOMPARE(wasFound, found);

    // For cart 0 the name is empty and the flag is not written, so a caller must not rely on it
    // without giving it a value first.
    bool untouched = true;
    QCOMPARE(GetCartNotesFileName(0, untouched), QString());
    QVERIFY(untouched);
}

void TestCartRecord::audioFileNameFollowsLink() {
    PlayoutFixture fixture;
    fixture.useFixtureWall();
    QCOMPARE(GetCartAudioFileName(7, false, false),
             QStringLiteral("D:\\PLAYOUT\\AUDIO\\LINKED.WAV"));
    // The second argument asks for the cart's own file and passes over the link, even while
    // linking is allowed.
    QCOMPARE(GetCartAudioFileName(7, true, false),
             QStringLiteral("D:\\Playout\\Carts\\CST00007.WAV"));
    AllowAudioFileLinking = false;
    QCOMPARE(GetCartAudioFileName(7, false, false),
             QStringLiteral("D:\\Playout\\Carts\\CST00007.WAV"));

    // The third argument puts the name in quotation marks, which keeps a path with a blank in one
    // piece. Linking is still switched off here, so the cart's own name is returned.
    CartPart[1].Directory = QStringLiteral("D:\\My Carts");
    QCOMPARE(GetCartAudioFileName(7, false, true),
             QStringLiteral("\"D:\\My Carts\\CST00007.WAV\""));
}

// A pipe or a device as the audio link file is passed over at once, as a
// missing link file is.
void TestCartRecord::linkFileThatIsNoFile_data() {
    QTest::addColumn<QString>("kind");
    for (const QString& kind : NotAFile::Kinds())
        QTest::newRow(qPrintable(kind)) << kind;
}

void TestCartRecord::linkFileThatIsNoFile() {
    QFETCH(QString, kind);
    PlayoutFixture fixture;
    fixture.useFixtureWall();
    NotAFile notAFile(fixture.carts(QStringLiteral("CST00007.FLK")), kind);
    QVERIFY(notAFile.IsPlaced());
    // Offers a plausible link line. If the pipe or device were read after all, the result would be
    // this path and the comparison below would fail.
    notAFile.Send("D:\\Typed.WAV\n");
    // The call runs under a time limit, since opening or reading a pipe can block for good and
    // would hang the whole test run.
    const auto outcome = BoundedCall::Run([] {
        return GetCartAudioFileName(7, false, false) ==
               QLatin1String("D:\\Playout\\Carts\\CST00007.WAV");
    });
    QCOMPARE(OutcomeName(outcome), "true");
    QVERIFY(notAFile.StillInPlace());
}

// Only the start of a link file is read, whatever its size: a first line
// longer than any path is cut there.
void TestCartRecord::linkFileReadOnlyAtItsStart() {
    PlayoutFixture fixture;
    fixture.useFixtureWall();
    QFile link(fixture.carts(QStringLiteral("CST00007.FLK")));
    QVERIFY(link.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The megabyte holds no line end, so only the reading limit can cut the name, at 64 × 1024 =
    // 65536 characters.
    QVERIFY(link.write(QByteArray(1024 * 1024, 'x')) == 1024 * 1024);
    // Closing flushes the buffered bytes to disk; without it, the lookup could see a shorter file.
    link.close();
    QCOMPARE(GetCartAudioFileName(7, false, false), QString(64 * 1024, QLatin1Char('x')));
}

QTEST_GUILESS_MAIN(TestCartRecord)
#include "tst_cartrecord.moc"
