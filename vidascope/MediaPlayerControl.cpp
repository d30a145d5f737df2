/*
 * Wraps Qt's media player and turns its signals into NewStream and ScriptCommand. Open clears what
 * is known of the last stream and starts playing; from then on the player's signals drive the
 * work. Status and track changes lead to announceStream, while metadata changes are compared with
 * the set seen last.
 */
#include "vidascope/MediaPlayerControl.h"

#include "vidascope/MediaBackend.h"

#include <QDir>
#include <QMediaFormat>
#include <QUrl>

#include <algorithm>

namespace {

void AddCodec(QStringList& codecs, const QMediaMetaData& data, QMediaMetaData::Key key) {
    const QVariant value = data.value(key);
    if (!value.isValid())
        return;
    QString description;
    // The value must be read with the enum that belongs to its key; a key other than VideoCodec is
    // taken as audio.
    if (key == QMediaMetaData::VideoCodec) {
        const auto codec = value.value<QMediaFormat::VideoCodec>();
        if (codec != QMediaFormat::VideoCodec::Unspecified)
            description = QMediaFormat::videoCodecDescription(codec);
    } else {
        const auto codec = value.value<QMediaFormat::AudioCodec>();
        if (codec != QMediaFormat::AudioCodec::Unspecified)
            description = QMediaFormat::audioCodecDescription(codec);
    }
    if (!description.isEmpty())
        codecs.append(description);
}

} // namespace

QStringList CodecDescriptions(const QList<QMediaMetaData>& videoTracks,
                              const QList<QMediaMetaData>& audioTracks,
                              const QMediaMetaData& media) {
    QStringList codecs;
    // The media's own codecs count only when there are no tracks at all. A single track with an
    // unknown codec already gives an empty list.
    if (videoTracks.isEmpty() && audioTracks.isEmpty()) {
        AddCodec(codecs, media, QMediaMetaData::VideoCodec);
        AddCodec(codecs, media, QMediaMetaData::AudioCodec);
        return codecs;
    }
    for (const QMediaMetaData& track : videoTracks)
        AddCodec(codecs, track, QMediaMetaData::VideoCodec);
    for (const QMediaMetaData& track : audioTracks)
        AddCodec(codecs, track, QMediaMetaData::AudioCodec);
    return codecs;
}

QList<ScriptCommandText> MetaDataCommands(const QMediaMetaData& before,
                                          const QMediaMetaData& after) {
    QList<QMediaMetaData::Key> keys = after.keys();
    // The keys come in no fixed order, so sorting makes the order of the commands repeatable.
    std::sort(keys.begin(), keys.end());
    QList<ScriptCommandText> commands;
    for (const QMediaMetaData::Key key : keys) {
        // A key missing from the old set gives an invalid value there, so a new key counts as
        // changed. A key that has vanished is not visited and gives no command.
        if (before.value(key) == after.value(key))
            continue;
        const QString text = after.stringValue(key);
        if (!text.isEmpty())
            commands.append({QMediaMetaData::metaDataKeyToString(key), text});
    }
    return commands;
}

MediaPlayerControl::MediaPlayerControl(QObject* parent)
    : QObject(parent), m_backendProblem(MediaBackend::Problem()) {
    // Leaves m_player null, which the public members check before they use it.
    if (!m_backendProblem.isEmpty())
        return;
    // Declared before m_player in the class and so destroyed after it: the player does not own its
    // audio output.
    m_audio = std::make_unique<QAudioOutput>();
    m_player = std::make_unique<QMediaPlayer>();
    m_player->setAudioOutput(m_audio.get());
    connect(m_player.get(), &QMediaPlayer::mediaStatusChanged, this,
            &MediaPlayerControl::mediaStatusChanged);
    connect(m_player.get(), &QMediaPlayer::tracksChanged, this, &MediaPlayerControl::tracksChanged);
    connect(m_player.get(), &QMediaPlayer::metaDataChanged, this,
            &MediaPlayerControl::metaDataChanged);
}

MediaPlayerControl::~MediaPlayerControl() = default;

void MediaPlayerControl::Open(const QString& url) {
    // Cleared before the source is set, so signals sent during that call are already judged as
    // those of a new stream.
    m_announced = false;
    m_codecs.clear();
    m_lastMetaData = QMediaMetaData();
    if (!m_player)
        return;
    // Text without a scheme is taken as a local file, and a relative name is looked up from the
    // current folder.
    m_player->setSource(QUrl::fromUserInput(url, QDir::currentPath(), QUrl::AssumeLocalFile));
    m_player->play();
}

QString MediaPlayerControl::GetCodecDescription(qint32 index) const {
    if (index < 1 || index > m_codecs.size())
        return QString();
    return m_codecs.at(index - 1);
}

void MediaPlayerControl::SetVideoOutput(QObject* output) {
    if (m_player)
        m_player->setVideoOutput(output);
}

bool MediaPlayerControl::IsAvailable() const {
    return m_player && m_player->isAvailable();
}

void MediaPlayerControl::mediaStatusChanged(QMediaPlayer::MediaStatus status) {
    // A stream can pass through several of these states; the flag lets only the first one announce
    // it.
    if (!m_announced &&
        (status == QMediaPlayer::LoadedMedia || status == QMediaPlayer::BufferedMedia ||
         status == QMediaPlayer::BufferingMedia))
        announceStream();
}

void MediaPlayerControl::tracksChanged() {
    // Track information can arrive after the stream has started.
    if (m_announced && CodecDescriptions(m_player->videoTracks(), m_player->audioTracks(),
                                         m_player->metaData()) != m_codecs)
        announceStream();
}

void MediaPlayerControl::metaDataChanged() {
    const QMediaMetaData current = m_player->metaData();
    const QList<ScriptCommandText> commands = MetaDataCommands(m_lastMetaData, current);
    // Stored before the signals go out, so if a slot opens another URL, the cleared set is not
    // overwritten afterwards.
    m_lastMetaData = current;
    for (const ScriptCommandText& command : commands)
        emit ScriptCommand(command.first, command.second);
}

void MediaPlayerControl::announceStream() {
    m_announced = true;
    // The list is filled before the signal, so a slot can read the codecs at once.
    m_codecs =
        CodecDescriptions(m_player->videoTracks(), m_player->audioTracks(), m_player->metaData());
    emit NewStream();
}
