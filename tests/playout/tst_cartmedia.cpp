// Cart chunks of cart WAV files, the audio format and the item-data file.
#include "PlayoutFixture.h"
#include "ReadOnlyFolder.h"
#include "core/AppInfo.h"
#include "core/ProgramVersion.h"
#include "platform/Cp1252.h"
#include "playout/CartChunk.h"

#include <QFileInfo>
#include <QtEndian>

#include <unistd.h>

class TestCartMedia : public QObject {
    Q_OBJECT

private slots:
    void newChunkIsAppendedThenRewrittenInPlace();
    void chunkFields();
    void timers_data();
    void timers();
    void copyrightChoice_data();
    void copyrightChoice();
    void existingChunkKeepsForeignFields_data();
    void existingChunkKeepsForeignFields();
    void oddChunkAtTheEndGetsItsPadByte();
    void linkedCartWritesIntoLinkedFile();
    void readOnlyAudioIsLeftAlone();
    void writableAudioInReadOnlyFolder_data();
    void writableAudioInReadOnlyFolder();
    void cartWithoutAudioCountsAsDone();
    void readWaveFormat_data();
    void readWaveFormat();
    void copyrightInfo_data();
    void copyrightInfo();
};

namespace {

// There is no bounds check: four bytes must exist from the offset on. CartData meets this by
// testing for a whole 8-byte chunk header before it reads the size.
quint32 U32(const QByteArray& bytes, qsizetype offset) {
    return qFromLittleEndian<quint32>(bytes.constData() + offset);
}

// The data of the first "cart" chunk of a WAV file's bytes.
QByteArray CartData(const QByteArray& wav) {
    // The walk starts at 12, behind "RIFF", the form size and "WAVE". It stops as soon as fewer
    // than 8 bytes remain, so stray bytes at the end are not taken for a header.
    for (qsizetype pos = 12; pos + 8 <= wav.size();) {
        const quint32 size = U32(wav, pos + 4);
        if (wav.mid(pos, 4) == "cart")
            return wav.mid(pos + 8, size);
        // Chunks start on even offsets, so an odd size is followed by one pad byte that the size
        // does not count: a size of 2049 moves on by 8 + 2049 + 1 = 2058.
        pos += 8 + size + (size % 2);
    }
    // A file without the chunk yields empty data, which then fails the size and field comparisons
    // of the tests instead of reading out of range.
    return QByteArray();
}

QString Field(const QByteArray& chunk, int offset, int size) {
    return Cp1252::decode(chunk.mid(offset, size));
}

// The timer table begins at 684 and holds eight entries of 8 bytes, a four-character code followed
// by a 32-bit value. Entry 3, for example, has its code at 708 and its value at 712. The table
// ends at 748, the offset from which other tests compare the remainder.
QStringList TimerCodes(const QByteArray& chunk) {
    QStringList codes;
    for (int i = 0; i < 8; ++i)
        codes.append(QString::fromLatin1(chunk.mid(684 + i * 8, 4)));
    return codes;
}

// The value is read as signed because an unused entry holds -1, which would show up as 4294967295
// if left unsigned.
qint32 TimerValue(const QByteArray& chunk, int entry) {
    return qint32(U32(chunk, 684 + entry * 8 + 4));
}

// Describes 16-bit mono PCM, so one sample frame takes 2 bytes and the byte rate is twice the
// sample rate: 44100 gives 88200. The derived members must stay in step if the channels or the
// sample width change.
WaveFormatEx MonoFormat(quint32 rate) {
    WaveFormatEx f;
    f.FormatTag = 1;
    f.Channels = 1;
    f.SamplesPerSec = rate;
    f.AvgBytesPerSec = rate * 2;
    f.BlockAlign = 2;
    f.BitsPerSample = 16;
    return f;
}

void UseWall(PlayoutFixture& fixture) {
    fixture.useFixtureWall();
    UseCopyrightInCartChunk = true;
}

} // namespace

void TestCartMedia::newChunkIsAppendedThenRewrittenInPlace() {
    PlayoutFixture fixture;
    UseWall(fixture);
    const QString wav = fixture.carts(QStringLiteral("CST00003.WAV"));
    // A date well in the past makes any write that fails to restore the modification time visible;
    // with the current time, a changed stamp could pass unnoticed.
    const QDateTime stamp(QDate(2023, 6, 1), QTime(8, 30));
    {
        // The inner scope closes the file before the update runs, so this handle can neither hold
        // the file open nor touch its time later.
        QFile f(wav);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(stamp, QFileDevice::FileModificationTime));
    }
    const QByteArray before = PlayoutFixture::ReadFile(wav);

    QVERIFY(UpdateCartChunk(3));
    const QByteArray after = PlayoutFixture::ReadFile(wav);
    // A new chunk costs its 8-byte header plus 12288 bytes of data, made up of 2048 bytes of fixed
    // fields and 10240 bytes of blanks. The RIFF size at offset 4 has to grow by the same 12296.
    QCOMPARE(after.size(), before.size() + 8 + 12288);
    QCOMPARE(U32(after, 4), U32(before, 4) + 8 + 12288);
    // The comparison starts at 8 because the four bytes before it are the RIFF size, which has
    // just changed.
    QCOMPARE(after.mid(8, before.size() - 8), before.mid(8)); // the audio is untouched
    QCOMPARE(CartData(after).mid(2048), QByteArray(10240, ' '));
    QCOMPARE(QFileInfo(wav).lastModified(), stamp);

    // The second call finds the chunk written by the first and must reuse it. Equal bytes prove
    // that no second chunk was appended and that the same input gives the same output.
    QVERIFY(UpdateCartChunk(3));
    QCOMPARE(PlayoutFixture::ReadFile(wav), after);
    QCOMPARE(QFileInfo(wav).lastModified(), stamp);
}

void TestCartMedia::chunkFields() {
    PlayoutFixture fixture;
    UseWall(fixture);
    // File version 2.6.0.62: the producer version takes the revision, not the build.
    AppInfo::Title = QStringLiteral("Tolvane ZNT");
    ProgramVersion::Major = 2;
    ProgramVersion::Minor = 6;
    ProgramVersion::Build = 0;
    ProgramVersion::Revision = 62;
    QVERIFY(UpdateCartChunk(3));
    const QByteArray chunk =
        CartData(PlayoutFixture::ReadFile(fixture.carts(QStringLiteral("CST00003.WAV"))));
    QCOMPARE(chunk.size(), 12288);
    QCOMPARE(chunk.left(4), QByteArray("0101"));
    // Text fields are filled up with blanks to their full 64 bytes, whereas the fields left unset
    // in a new chunk, such as the one at 196, are NUL bytes. The tests compare whole fields to
    // keep the two kinds of filling apart.
    QCOMPARE(Field(chunk, 4, 64), QStringLiteral("The Song").leftJustified(64));
    QCOMPARE(Field(chunk, 68, 64), QStringLiteral("The Band").leftJustified(64));
    QCOMPARE(Field(chunk, 132, 64), QStringLiteral("3").leftJustified(64));
    QCOMPARE(chunk.mid(196, 64), QByteArray(64, '\0'));
    QCOMPARE(Field(chunk, 260, 64), QStringLiteral("ALL").leftJustified(64));
    QCOMPARE(Field(chunk, 324, 64), QStringLiteral("Pop").leftJustified(64));
    QCOMPARE(chunk.mid(388, 100), QByteArray(100, '\0'));
    QCOMPARE(Field(chunk, 488, 64), QStringLiteral("Tolvane").leftJustified(64));
    QCOMPARE(Field(chunk, 552, 64), QStringLiteral("Tolvane ZNT Version 2.6.62").leftJustified(64));
    // Colours are written as eight hexadecimal digits with leading zeros kept, and a colour of -1
    // comes out as FFFFFFFF. Other fields of the cart travel in the same string, each as a name
    // and a value.
    QCOMPARE(Field(chunk, 616, 64),
             QStringLiteral(" BackColor=&H00C0FFEE& ForeColor=&HFFFFFFFF& EndingType=Ends")
                 .leftJustified(64));
    QCOMPARE(chunk.mid(680, 4), QByteArray(4, '\0'));
    // From the end of the timer table at 748, 1300 bytes reach exactly to 2048, where the fixed
    // part ends and the blanks begin.
    QCOMPARE(chunk.mid(748, 1300), QByteArray(1300, '\0'));
}

// The first three codes are the same in every row; the markers follow without gaps, and what is
// left over is blank. A marker's place in the table therefore depends on which markers before it
// are written.
void TestCartMedia::timers_data() {
    QTest::addColumn<float>("marker1");
    QTest::addColumn<float>("marker2");
    QTest::addColumn<qint16>("has34");
    QTest::addColumn<QStringList>("codes");
    const QString spare = QStringLiteral("    ");
    QTest::newRow("all four markers")
        << 0.1f << 0.2f << qint16(-1)
        << QStringList{"INTs", "INTe", "OUT ", "MRK1", "MRK2", "MRK3", "MRK4", spare};
    // Marker 1 is set here and still gets no entry: markers 1 and 2 are written as a pair or not
    // at all.
    QTest::newRow("marker 2 not set")
        << 0.1f << 0.f << qint16(0)
        << QStringList{"INTs", "INTe", "OUT ", spare, spare, spare, spare, spare};
    QTest::newRow("markers 3 and 4 only")
        << 0.f << 0.f << qint16(-1)
        << QStringList{"INTs", "INTe", "OUT ", "MRK3", "MRK4", spare, spare, spare};
    // Markers 3 and 4 depend on the sign of the flag, not on its being non-zero: -1 in the first
    // row brings them in, 1 leaves them out.
    QTest::newRow("flag 1 is not negative")
        << 0.1f << 0.2f << qint16(1)
        << QStringList{"INTs", "INTe", "OUT ", "MRK1", "MRK2", spare, spare, spare};
}

void TestCartMedia::timers() {
    QFETCH(float, marker1);
    QFETCH(float, marker2);
    QFETCH(qint16, has34);
    QFETCH(QStringList, codes);
    CartInfo info;
    info.IntroStart = 1.5f;
    info.IntroEnd = 2.0f;
    info.Outro = 0.25f;
    info.Marker1 = marker1;
    info.Marker2 = marker2;
    info.Marker3 = 0.3f;
    info.Marker4 = 0.4f;
    info.HasMarkers3And4 = has34;
    const QByteArray chunk = BuildCartChunk(3, info, nullptr, 44100);
    QCOMPARE(TimerCodes(chunk), codes);
    // Times in seconds become sample positions at the given rate: 1.5 s × 44100 = 66150, 2.0 s
    // gives 88200 and 0.25 s gives 11025.
    QCOMPARE(TimerValue(chunk, 0), 66150);
    QCOMPARE(TimerValue(chunk, 1), 88200);
    QCOMPARE(TimerValue(chunk, 2), 11025);
    QCOMPARE(TimerValue(chunk, 7), -1);
    // Only the row without markers 1 and 2 moves marker 3 up to entry 3. The check then shows that
    // the value moved along with its code: 0.3 s × 44100 = 13230.
    if (codes.at(3) == QLatin1String("MRK3"))
        QCOMPARE(TimerValue(chunk, 3), 13230);
}

void TestCartMedia::copyrightChoice_data() {
    QTest::addColumn<QString>("music");
    QTest::addColumn<QString>("product");
    QTest::addColumn<QString>("performer");
    QTest::addColumn<QString>("composer");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("artist");
    QTest::newRow("music and performer") << "Song"
                                         << "Album"
                                         << "Band"
                                         << "Writer"
                                         << "Song"
                                         << "Band";
    QTest::newRow("product and composer") << ""
                                          << "Album"
                                          << ""
                                          << "Writer"
                                          << "Album"
                                          << "Writer";
    QTest::newRow("nothing set") << ""
                                 << ""
                                 << ""
                                 << ""
                                 << "Line one"
                                 << "Line two";
}

void TestCartMedia::copyrightChoice() {
    QFETCH(QString, music);
    QFETCH(QString, product);
    QFETCH(QString, performer);
    QFETCH(QString, composer);
    QFETCH(QString, title);
    QFETCH(QString, artist);
    CartInfo info;
    info.Title1 = FitCartTitle(QStringLiteral("Line one"));
    info.Title2 = FitCartTitle(QStringLiteral("Line two"));
    CartCopyrightInfo copyright;
    copyright.MusicTitle = music;
    copyright.ProductTitle = product;
    copyright.Performer = performer;
    copyright.Composer = composer;
    const QByteArray chunk = BuildCartChunk(1, info, &copyright, 44100);
    QCOMPARE(Field(chunk, 4, 64).trimmed(), title);
    QCOMPARE(Field(chunk, 68, 64).trimmed(), artist);
}

// One size is smaller than the 2048 bytes of the fixed part and one is larger, so the update has
// to respect the chunk's present size in both directions.
void TestCartMedia::existingChunkKeepsForeignFields_data() {
    QTest::addColumn<int>("size");
    QTest::newRow("1000 bytes") << 1000;
    QTest::newRow("3000 bytes") << 3000;
}

void TestCartMedia::existingChunkKeepsForeignFields() {
    QFETCH(int, size);
    PlayoutFixture fixture;
    UseWall(fixture);
    QByteArray foreign(size, '\0');
    foreign.replace(0, 4, "0101");
    foreign.replace(4, 9, "Old Title");
    foreign.replace(196, 8, "CLIENT-9");
    foreign.replace(388, 6, "OUTCUE");
    foreign.replace(452, 10, "2024/01/31");
    // The length is given explicitly because the value contains NUL bytes, at which a plain string
    // literal would end.
    foreign.replace(680, 4, QByteArray("\x10\x00\x00\x00", 4));
    // Offsets 1024 and 2048 lie outside the 1000-byte chunk, so only the larger one can carry text
    // there.
    if (size > 2048) {
        foreign.replace(1024, 19, "http://example.org/");
        foreign.replace(2048, 12, "<tag>x</tag>");
    }
    const QString wav = fixture.carts(QStringLiteral("CST00003.WAV"));
    // The chunk under test is followed by another chunk and by the audio. Writing past its end, or
    // changing its size, would damage those or shift them.
    PlayoutFixture::WriteFile(wav, MakeWaveFile(MonoFormat(44100), QByteArray(64, 'a'),
                                                {{"cart", foreign}, {"LIST", "INFOabcd"}}));
    const QByteArray before = PlayoutFixture::ReadFile(wav);

    QVERIFY(UpdateCartChunk(3));
    const QByteArray after = PlayoutFixture::ReadFile(wav);
    QCOMPARE(after.size(), before.size());
    QCOMPARE(U32(after, 4), U32(before, 4));
    const QByteArray chunk = CartData(after);
    QCOMPARE(chunk.size(), size);
    QCOMPARE(Field(chunk, 4, 64).trimmed(), QStringLiteral("The Song"));
    QCOMPARE(chunk.mid(196, 64), foreign.mid(196, 64));
    // These 100 bytes take in both the text at 388 and the date at 452, along with the zeros
    // around them.
    QCOMPARE(chunk.mid(388, 100), foreign.mid(388, 100));
    QCOMPARE(chunk.mid(680, 4), foreign.mid(680, 4));
    if (size > 2048) {
        QCOMPARE(TimerCodes(chunk).first(), QStringLiteral("INTs"));
        // The timers before 748 are rewritten, but everything after them has to survive, including
        // the text beyond 2048.
        QCOMPARE(chunk.mid(748), foreign.mid(748));
    }
    QVERIFY(after.contains("LISTINFOabcd") || after.contains("INFOabcd"));
    QVERIFY(after.endsWith(QByteArray(64, 'a')));
}

// A cart chunk of odd size that ends the file without the pad byte RIFF asks
// for: written in place, it gets the pad byte and the form reaches to it.
void TestCartMedia::oddChunkAtTheEndGetsItsPadByte() {
    PlayoutFixture fixture;
    UseWall(fixture);
    const QString wav = fixture.carts(QStringLiteral("CST00003.WAV"));
    QByteArray bytes = MakeWaveFile(MonoFormat(44100), QByteArray(64, 'a'));
    QByteArray header("cart\0\0\0\0", 8);
    qToLittleEndian<quint32>(2049, header.data() + 4);
    // The 2049 data bytes are added without a pad byte, and the RIFF size set next ends with them,
    // so the file itself has an odd length.
    bytes += header + QByteArray(2049, '\0');
    qToLittleEndian<quint32>(quint32(bytes.size() - 8), bytes.data() + 4);
    PlayoutFixture::WriteFile(wav, bytes);

    QVERIFY(UpdateCartChunk(3));
    const QByteArray after = PlayoutFixture::ReadFile(wav);
    QCOMPARE(after.size(), bytes.size() + 1);
    QCOMPARE(U32(after, 4) + 8, quint32(after.size()));
    QCOMPARE(after.back(), '\0');
    QCOMPARE(Field(CartData(after), 4, 64).trimmed(), QStringLiteral("The Song"));
    // Compares everything between the RIFF size and the old start of the cart chunk; 2049 + 8
    // takes off the chunk's data and header.
    QCOMPARE(after.left(bytes.size() - 2049 - 8).mid(8),
             bytes.left(bytes.size() - 2049 - 8).mid(8));

    // With the pad byte now present, another update must not add a second one.
    QVERIFY(UpdateCartChunk(3));
    QCOMPARE(PlayoutFixture::ReadFile(wav), after);
}

// Cart 7 has a file of its own and a link to another one. The chunk must go to the linked file,
// the one GetCartAudioFileName returns for this cart, and the cart's own file must keep its bytes.
void TestCartMedia::linkedCartWritesIntoLinkedFile() {
    PlayoutFixture fixture;
    UseWall(fixture);
    const QString own = fixture.carts(QStringLiteral("CST00007.WAV"));
    const QString linked = fixture.Path(QStringLiteral("d/playout/audio/Linked.wav"));
    const QByteArray ownBefore = PlayoutFixture::ReadFile(own);

    QVERIFY(UpdateCartChunk(7));
    QCOMPARE(PlayoutFixture::ReadFile(own), ownBefore);
    const QByteArray chunk = CartData(PlayoutFixture::ReadFile(linked));
    QCOMPARE(Field(chunk, 4, 64).trimmed(), QStringLiteral("Linked Song"));
    QCOMPARE(Field(chunk, 68, 64).trimmed(), QStringLiteral("Someone"));
}

void TestCartMedia::readOnlyAudioIsLeftAlone() {
    // Outside the child process the test only starts itself again there and returns; the body
    // below runs in the child alone.
    if (!ReadOnlyFolder::inChild())
        return ReadOnlyFolder::runCurrentTestInChild();
    PlayoutFixture fixture;
    UseWall(fixture);
    const QString wav = fixture.carts(QStringLiteral("CST00003.WAV"));
    // The fixture must be complete before this line, since building it writes into the very folder
    // that is locked here.
    ReadOnlyFolder readOnly(fixture.carts());
    QVERIFY2(readOnly.isReadOnly(), qPrintable(readOnly.error()));
    const QByteArray before = PlayoutFixture::ReadFile(wav);
    QVERIFY(!UpdateCartChunk(3));
    QCOMPARE(PlayoutFixture::ReadFile(wav), before);
    // An update refused because the audio is read-only returns false without a message. The prompt
    // is kept for a file that is writable but still cannot be updated.
    QVERIFY(fixture.prompter.messages.isEmpty());
}

// A WAV file that may be written in a folder that may not: the chunk is
// written into the file itself; where that cannot be done (a new chunk must
// come before bytes that trail the form) the user is told. A RIFF size that
// leaves out the pad byte of an odd-sized last chunk does not make that pad
// byte a trailing byte.
void TestCartMedia::writableAudioInReadOnlyFolder_data() {
    QTest::addColumn<QByteArray>("trailing");
    QTest::addColumn<bool>("existingChunk");
    QTest::addColumn<bool>("sizeWithoutPad");
    QTest::addColumn<bool>("written");
    QTest::newRow("new chunk at the end") << QByteArray() << false << false << true;
    // Trailing bytes do no harm here, because an existing chunk is overwritten where it stands and
    // nothing behind it has to move.
    QTest::newRow("existing chunk") << QByteArray("TAG1") << true << false << true;
    QTest::newRow("new chunk before trailing bytes")
        << QByteArray("TAG1") << false << false << false;
    QTest::newRow("new chunk after a pad byte the RIFF size leaves out")
        << QByteArray() << false << true << true;
}

void TestCartMedia::writableAudioInReadOnlyFolder() {
    QFETCH(QByteArray, trailing);
    QFETCH(bool, existingChunk);
    QFETCH(bool, sizeWithoutPad);
    QFETCH(bool, written);
    if (!ReadOnlyFolder::inChild())
        return ReadOnlyFolder::runCurrentTestInChild();
    PlayoutFixture fixture;
    UseWall(fixture);
    const QString wav = fixture.carts(QStringLiteral("CST00003.WAV"));
    QList<QPair<QByteArray, QByteArray>> chunks;
    if (existingChunk)
        chunks.append({"cart", QByteArray(3000, '\0')});
    // Audio of odd length ends the file with its pad byte.
    QByteArray bytes =
        MakeWaveFile(MonoFormat(44100), QByteArray(sizeWithoutPad ? 63 : 64, 'a'), chunks);
    // With 63 audio bytes the file ends in a pad byte. Subtracting 9 instead of 8 makes the RIFF
    // size stop just before it.
    if (sizeWithoutPad)
        qToLittleEndian<quint32>(quint32(bytes.size() - 9), bytes.data() + 4);
    PlayoutFixture::WriteFile(wav, bytes + trailing);
    const QByteArray before = PlayoutFixture::ReadFile(wav);
    // The list names the file that stays writable while its folder does not, so it must already
    // have been written.
    ReadOnlyFolder readOnly(fixture.carts(), {wav});
    QVERIFY2(readOnly.isReadOnly(), qPrintable(readOnly.error()));
    // Confirms that no new file can be created in the folder; otherwise an update by way of a
    // temporary file could succeed and the rows would prove nothing about writing in place.
    QVERIFY(!QFile(fixture.carts(QStringLiteral("new.tmp"))).open(QIODevice::WriteOnly));

    QCOMPARE(UpdateCartChunk(3), written);
    const QByteArray after = PlayoutFixture::ReadFile(wav);
    if (!written) {
        QCOMPARE(after, before);
        QCOMPARE(fixture.prompter.texts(),
                 QStringList{QStringLiteral("The WAV audio file is not read only, but Windows "
                                            "would not let the CartChunk information be updated")});
        return;
    }
    QVERIFY(fixture.prompter.messages.isEmpty());
    QCOMPARE(Field(CartData(after), 4, 64).trimmed(), QStringLiteral("The Song"));
    // The form must end where the trailing bytes begin. In the row with the short RIFF size, this
    // also shows that the pad byte is now counted.
    QCOMPARE(U32(after, 4) + 8, quint32(after.size() - trailing.size()));
    QVERIFY(after.endsWith(trailing));
    if (!existingChunk)
        QCOMPARE(after.left(before.size()).mid(8), before.mid(8));
}

// A cart with no audio has nothing to update and reports success, so a caller does not take it for
// a failure. Cart numbers 0 and 1201 are refused.
void TestCartMedia::cartWithoutAudioCountsAsDone() {
    PlayoutFixture fixture;
    UseWall(fixture);
    QVERIFY(UpdateCartChunk(1));
    QVERIFY(!UpdateCartChunk(0));
    QVERIFY(!UpdateCartChunk(1201));
}

// The result is 0 for a readable format, -1 for an empty or missing file, and 265 for content that
// is not RIFF or has no fmt chunk.
void TestCartMedia::readWaveFormat_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("dataSize");
    QTest::newRow("good") << MakeWaveFile(MonoFormat(22050), QByteArray(100, 'x')) << 0 << 22050
                          << 100;
    QTest::newRow("empty file") << QByteArray() << -1 << 0 << 0;
    QTest::newRow("not RIFF") << QByteArray("plain text, no audio") << 265 << 0 << 0;
    QByteArray noFmt = MakeWaveFile(MonoFormat(8000), "ab");
    noFmt.replace(12, 4, "junk");
    QTest::newRow("no fmt chunk") << noFmt << 265 << 0 << 0;
    QByteArray cut = MakeWaveFile(MonoFormat(44100), QByteArray(100, 'x'));
    // Only 40 of the 100 audio bytes remain. The format in front of them can still be read, so the
    // result stays 0, but the data size is reported as 0 rather than 40 or 100.
    cut.chop(60);
    QTest::newRow("data chunk cut short") << cut << 0 << 44100 << 0;
}

void TestCartMedia::readWaveFormat() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, result);
    QFETCH(int, rate);
    QFETCH(int, dataSize);
    PlayoutFixture fixture;
    const QString file = fixture.Path(QStringLiteral("test.wav"));
    PlayoutFixture::WriteFile(file, bytes);
    WaveFormatEx format;
    // No row expects -5, so a successful call that never sets the size would be noticed.
    qint32 size = -5;
    QCOMPARE(ReadWaveFormat(file, format, size), result);
    QCOMPARE(int(format.SamplesPerSec), rate);
    if (result == 0)
        QCOMPARE(size, dataSize);
    QCOMPARE(ReadWaveFormat(fixture.Path(QStringLiteral("missing.wav")), format, size), -1);
}

// Each row expects success, even where little can be read. A missing TotalDuration gives 0, a
// missing item-data file still gives a total of 170 with an empty title, and an unreadable cart
// gives -1.
void TestCartMedia::copyrightInfo_data() {
    QTest::addColumn<int>("cart");
    QTest::addColumn<QString>("musicTitle");
    QTest::addColumn<float>("total");
    QTest::addColumn<float>("music");
    QTest::newRow("full item data") << 3 << "The Song" << 181.5f << 175.f;
    QTest::newRow("no TotalDuration") << 7 << "Linked Song" << 0.f << 0.f;
    QTest::newRow("no item-data file") << 1 << "" << 170.f << 0.f;
    QTest::newRow("cart unreadable") << 1201 << "" << -1.f << 0.f;
}

void TestCartMedia::copyrightInfo() {
    QFETCH(int, cart);
    QFETCH(QString, musicTitle);
    QFETCH(float, total);
    QFETCH(float, music);
    PlayoutFixture fixture;
    UseWall(fixture);
    CartCopyrightInfo info;
    QVERIFY(ReadCartCopyrightInfo(cart, info));
    QCOMPARE(info.MusicTitle, musicTitle);
    QCOMPARE(info.TotalDuration, total);
    QCOMPARE(info.MusicDuration, music);
    if (cart == 3) {
        QCOMPARE(info.RecordNumber, QStringLiteral("LR 0042"));
        QCOMPARE(info.CopyrightCode, QStringLiteral("ISRC-XX-000-00-00003"));
    }

    // For cart 0 the call fails and must leave the caller's structure as it was, unlike the rows
    // above, which succeed and fill it.
    CartCopyrightInfo untouched;
    untouched.Composer = QStringLiteral("kept");
    QVERIFY(!ReadCartCopyrightInfo(0, untouched));
    QCOMPARE(untouched.Composer, QStringLiteral("kept"));
}

QTEST_GUILESS_MAIN(TestCartMedia)
#include "tst_cartmedia.moc"
