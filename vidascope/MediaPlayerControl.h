#pragma once

#include <QAudioOutput>
#include <QList>
#include <QMediaMetaData>
#include <QMediaPlayer>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>

#include <memory>

// One script command: its type and its parameter.
using ScriptCommandText = QPair<QString, QString>;

// The codec descriptions of a stream: one per video track, then one per audio
// track; without track information, the video and audio codec of the media.
// Unknown codecs are left out.
QStringList CodecDescriptions(const QList<QMediaMetaData>& videoTracks,
                              const QList<QMediaMetaData>& audioTracks,
                              const QMediaMetaData& media);

// The media's metadata changes as script commands: for every key whose value
// is new or changed, the key's name as type and the value as text as
// parameter, in key order. Values with no text form are left out.
QList<ScriptCommandText> MetaDataCommands(const QMediaMetaData& before,
                                          const QMediaMetaData& after);

// The media player of the tester window, with the members the window uses.
// Streams carry no script commands here: changes of the media's metadata
// stand for them. Errors of the player stay the player's own. Where the
// media back-end is incomplete no player is made: every member then does
// nothing and BackendProblem() says why.
class MediaPlayerControl : public QObject {
    Q_OBJECT
public:
    explicit MediaPlayerControl(QObject* parent = nullptr);
    ~MediaPlayerControl() override;

    // Opens a URL (or a local file name) and starts playing it.
    void Open(const QString& url);

    // Kept for the window's follow-URLs box; no stream here carries URL
    // commands, so there is nothing to follow.
    bool InvokeURLs() const { return m_invokeURLs; }
    void SetInvokeURLs(bool invoke) { m_invokeURLs = invoke; }

    qint32 CodecCount() const { return static_cast<qint32>(m_codecs.size()); }
    // Description of codec `index`, counted from 1; empty outside the range.
    QString GetCodecDescription(qint32 index) const;

    // Where the pictures go (a video widget or sink).
    void SetVideoOutput(QObject* output);
    // False when no media back-end is present.
    bool IsAvailable() const;
    // Empty when the player was made; else what is missing.
    QString BackendProblem() const { return m_backendProblem; }
    // nullptr when the back-end is incomplete.
    QMediaPlayer* Player() { return m_player.get(); }

signals:
    void ScriptCommand(const QString& type, const QString& parameter);
    void NewStream();

private:
    void mediaStatusChanged(QMediaPlayer::MediaStatus status);
    void tracksChanged();
    void metaDataChanged();
    void announceStream();

    QString m_backendProblem;
    std::unique_ptr<QAudioOutput> m_audio;
    std::unique_ptr<QMediaPlayer> m_player;
    QMediaMetaData m_lastMetaData;
    QStringList m_codecs;
    bool m_announced = false;
    bool m_invokeURLs = false;
};
