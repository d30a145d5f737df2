#pragma once

#include <QDialog>
#include <QString>

#include <array>
#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The playout system's file locations: its data folder and the folders of
// the eleven parts of the audio wall. OK checks or creates the folders,
// writes them into the playout INI file's [FileLocations] and takes them into
// the running program (CastrelDataLocation, the part table, NoCarts); Escape
// or the close box leave everything as it was. Folder texts keep the letter
// case they are typed in. When the INI file cannot be written, the dialog
// says so and stays open with the program's values unchanged.
class frmFileLocations : public QDialog {
    Q_OBJECT
public:
    static constexpr int PartCount = 11;

    explicit frmFileLocations(QWidget* owner = nullptr);

    // The INI file OK writes; CastrelIniPath when the dialog is made.
    QString IniFile;

    // Asks for a folder (title, starting folder); empty when cancelled. The
    // folder-choice dialog unless replaced (tests).
    std::function<QString(QWidget* owner, const QString& title, const QString& start)>
        FolderChooser;

    QLabel* Label1 = nullptr;
    QLineEdit* txtDataLocation = nullptr;
    QPushButton* cmdChangeDataLoc = nullptr;
    QCheckBox* chkUseOneCartLocation = nullptr;
    // Index 1 to 11; entry 0 unused.
    std::array<QLabel*, PartCount + 1> Label2{};
    std::array<QLineEdit*, PartCount + 1> txtCartLocations{};
    std::array<QPushButton*, PartCount + 1> cmdChangeCartLocation{};
    QPushButton* cmdDone = nullptr;

public slots:
    void cmdDone_Click();

private:
    void buildWindow();
    void loadFields();
    void chkUseOneCartLocation_Click();
    void copyFirstPart();
    void browse(QLineEdit* field);
    bool storeLocations();
    bool takeLocations();

    bool m_copying = false;
};
