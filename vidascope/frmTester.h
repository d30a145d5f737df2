#pragma once

#include "vidascope/UrlHistory.h"

#include <QMainWindow>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QVideoWidget;
class MediaPlayerControl;

// The tester's main window: a URL box with the history, the player, the
// stream's codecs and a log of the stream's script commands. Closing it
// stores the history and ends the program.
class frmTester : public QMainWindow {
    Q_OBJECT
public:
    explicit frmTester(QWidget* parent = nullptr);

    // The load step: opens the command line's URL when there is one, then
    // reads the history and fills the URL box.
    void Load(const QString& commandLine);
    // Opens the URL box's text and puts it at the top of the history.
    void Go();

    const UrlHistory& History() const { return m_history; }
    MediaPlayerControl& Player() { return *m_player; }

    QComboBox* comboMedia = nullptr;
    QPushButton* cmdGo = nullptr;
    // The player's picture; nullptr when the media back-end is incomplete,
    // and lblBackendProblem says so in its place.
    QVideoWidget* MediaPlayer1 = nullptr;
    QLabel* lblBackendProblem = nullptr;
    QGroupBox* fraStreamInfo = nullptr;
    QPlainTextEdit* txtStreamInfo = nullptr;
    QGroupBox* fraScript = nullptr;
    QPlainTextEdit* txtScript = nullptr;
    QCheckBox* chkInvokeURLS = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildWindow();
    void buildMenus();
    void showHistory(const QString& text);
    void updateGoButton();
    void MediaPlayer1_NewStream();
    void MediaPlayer1_ScriptCommand(const QString& type, const QString& parameter);
    void ShowAbout();

    MediaPlayerControl* m_player = nullptr;
    UrlHistory m_history;
};
