/*
 * Checks the media control at two levels. The functions that turn metadata into script commands
 * and codec names get hand-built metadata, while the control itself runs on the media back-end
 * installed on the machine. The playback test writes its own WAV file into a temporary folder and
 * then follows the player's status, its error signal and the control's NewStream signal until the
 * file ends or fails.
 */
#include "vidascope/MediaPlayerControl.h"

#include <QMediaFormat>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

namespace {

QMediaMetaData MetaData(std::initializer_list<std::pair<QMediaMetaData::Key, QVariant>> values) {
    QMediaMetaData data;
    for (const auto& [key, value] : values)
        data.insert(key, value);
    return data;
}

// A short mono 16-bit PCM WAV file of silence.
bool WriteSilentWav(const QString& path) {
    const quint32 rate = 8000;
    // Counted in bytes: 8000 bytes at 2 bytes a sample are 4000 samples, which last 0.5 s at 8000
    // samples a second.
    const quint32 dataSize = rate; // half a second of 16-bit samples
    QByteArray bytes;
    // WAV fields are little-endian, so the value is converted first and its bytes are then copied
    // as they lie in memory.
    auto add32 = [&bytes](quint32 v) {
        const quint32 le = qToLittleEndian(v);
        bytes.append(reinterpret_cast<const char*>(&le), 4);
    };
    auto add16 = [&bytes](quint16 v) {
        const quint16 le = qToLittleEndian(v);
        bytes.append(reinterpret_cast<const char*>(&le), 2);
    };
    bytes.append("RIFF");
    // The RIFF size counts what follows it: 4 bytes for WAVE, 24 for the fmt chunk and 8 for the
    // data header make 36, so 8036 with the samples.
    add32(36 + dataSize);
    bytes.append("WAVEfmt ");
    add32(16);
    add16(1);
    add16(1);
    add32(rate);
    // Bytes per second, then bytes per sample frame. Both follow from one channel of 2 bytes and
    // must change together with the channel count or the sample width.
    add32(rate * 2);
    add16(2);
    add16(16);
    bytes.append("data");
    add32(dataSize);
    bytes.append(QByteArray(dataSize, '\0'));
    QFile file(path);
    // A short write counts as a failure too. The file is closed when it goes out of scope, so the
    // caller can play it right away.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

// The media player of the tester: what stands for script commands and codec
// descriptions, and a file played by the installed media back-end.
class MediaPlayerControlTest : public QObject {
    Q_OBJECT

private slots:
    void metaDataCommands_data() {
        QTest::addColumn<QMediaMetaData>("before");
        QTest::addColumn<QMediaMetaData>("after");
        QTest::addColumn<QStringList>("expected"); // "type|parameter"
        QTest::newRow("nothing") << QMediaMetaData() << QMediaMetaData() << QStringList();
        QTest::newRow("first title")
            << QMediaMetaData() << MetaData({{QMediaMetaData::Title, "Morning Show"}})
            << QStringList{"Title|Morning Show"};
        QTest::newRow("unchanged values give nothing")
            << MetaData({{QMediaMetaData::Title, "A"}, {QMediaMetaData::Comment, "c"}})
            << MetaData({{QMediaMetaData::Title, "A"}, {QMediaMetaData::Comment, "c"}})
            << QStringList();
        // The new values are given with Comment first, yet Title is expected first: the order
        // comes from the keys, not from the insertion.
        QTest::newRow("only the changed value, in key order")
            << MetaData({{QMediaMetaData::Title, "A"}, {QMediaMetaData::Comment, "c"}})
            << MetaData({{QMediaMetaData::Comment, "d"},
                         {QMediaMetaData::Title, "B"},
                         {QMediaMetaData::Publisher, "P"}})
            << QStringList{"Title|B", "Comment|d", "Publisher|P"};
        // An empty title still differs from an absent one, so it passes the change check and is
        // dropped only for having no text.
        QTest::newRow("empty text is left out")
            << QMediaMetaData() << MetaData({{QMediaMetaData::Title, ""}}) << QStringList();
    }
    void metaDataCommands() {
        QFETCH(QMediaMetaData, before);
        QFETCH(QMediaMetaData, after);
        QFETCH(QStringList, expected);
        QStringList actual;
        for (const ScriptCommandText& command : MetaDataCommands(before, after))
            actual << command.first + QLatin1Char('|') + command.second;
        QCOMPARE(actual, expected);
    }

    void codecDescriptions() {
        const QMediaMetaData video = MetaData(
            {{QMediaMetaData::VideoCodec, QVariant::fromValue(QMediaFormat::VideoCodec::H264)}});
        const QMediaMetaData audio = MetaData(
            {{QMediaMetaData::AudioCodec, QVariant::fromValue(QMediaFormat::AudioCodec::AAC)}});
        const QString h264 = QMediaFormat::videoCodecDescription(QMediaFormat::VideoCodec::H264);
        const QString aac = QMediaFormat::audioCodecDescription(QMediaFormat::AudioCodec::AAC);
        // The expected names are asked from Qt, so the test does not depend on their wording. An
        // empty one would be left out of the list and make the compares below fail for the wrong
        // reason.
        QVERIFY(!h264.isEmpty() && !aac.isEmpty());

        // Two audio tracks with the same codec give two entries; duplicates are not merged.
        QCOMPARE(CodecDescriptions({video}, {audio, audio}, QMediaMetaData()),
                 (QStringList{h264, aac, aac}));
        // Without tracks, the media's own codecs.
        QMediaMetaData media = video;
        media.insert(QMediaMetaData::AudioCodec,
                     QVariant::fromValue(QMediaFormat::AudioCodec::AAC));
        QCOMPARE(CodecDescriptions({}, {}, media), (QStringList{h264, aac}));
        QCOMPARE(CodecDescriptions({}, {}, QMediaMetaData()), QStringList());
        // Unspecified is a valid value but names no codec, so the track adds nothing to the list.
        const QMediaMetaData unknown =
            MetaData({{QMediaMetaData::AudioCodec,
                       QVariant::fromValue(QMediaFormat::AudioCodec::Unspecified)}});
        QCOMPARE(CodecDescriptions({}, {unknown}, QMediaMetaData()), QStringList());
    }

    void codecIndexOutsideTheRange() {
        MediaPlayerControl player;
        // Nothing has been opened, so the list is empty and even index 1 is out of range.
        QCOMPARE(player.CodecCount(), 0);
        QCOMPARE(player.GetCodecDescription(0), QString());
        QCOMPARE(player.GetCodecDescription(1), QString());
        QVERIFY(!player.InvokeURLs());
        player.SetInvokeURLs(true);
        QVERIFY(player.InvokeURLs());
    }

    // The back-end the machine has installed plays a file made here to its
    // end; a missing back-end fails, with what is missing.
    void playsAFileToItsEnd() {
        MediaPlayerControl player;
        // Checked first, because without a complete back-end Player() is null and the spy and
        // status reads below need a player.
        QVERIFY2(player.BackendProblem().isEmpty(), qPrintable(player.BackendProblem()));
        QVERIFY(player.IsAvailable());
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("silence.wav"));
        QVERIFY(WriteSilentWav(path));

        // Both spies exist before Open, so a signal sent while the source is being set is caught
        // as well.
        QSignalSpy newStream(&player, &MediaPlayerControl::NewStream);
        QSignalSpy failed(player.Player(), &QMediaPlayer::errorOccurred);
        player.Open(path);
        const auto ended = [&] {
            return player.Player()->mediaStatus() == QMediaPlayer::EndOfMedia || !failed.isEmpty();
        };
        // Waits at most 200 x 100 ms = 20 s. qWait keeps the event loop running, which the player
        // needs to report its progress.
        for (int i = 0; i < 200 && !ended(); ++i)
            QTest::qWait(100);
        // Comes before the status check so that a playback error is shown with its own text and
        // not as a wrong status.
        QVERIFY2(failed.isEmpty(), qPrintable(player.Player()->errorString()));
        QCOMPARE(player.Player()->mediaStatus(), QMediaPlayer::EndOfMedia);
        // Later loaded or buffered states must not announce the stream again, and a track change
        // may do so only if the codec list differs.
        QCOMPARE(newStream.size(), 1);
        QVERIFY(player.Player()->duration() > 0);
        for (qint32 i = 1; i <= player.CodecCount(); ++i)
            QVERIFY(!player.GetCodecDescription(i).isEmpty());
    }
};

QTEST_MAIN(MediaPlayerControlTest)
#include "tst_mediaplayercontrol.moc"
