#pragma once

#include <QDialog>
#include <QPixmap>
#include <QString>

class QFrame;
class QLabel;
class QPushButton;
struct OSVersionInfo;

// The splash window shown while the program starts, and the About box. It
// shows the program's version information, the operating system and a logo:
// a built-in one, or "LOGO.BMP" from the program folder when that file is
// there and not empty.
class frmSplash : public QDialog {
    Q_OBJECT
public:
    // Runs the load step; programFolder empty means the program's own folder.
    // builtInLogo is the picture shown without "LOGO.BMP"; by default ZNT's.
    explicit frmSplash(QWidget* parent = nullptr, const QString& programFolder = QString(),
                       const QPixmap& builtInLogo = QPixmap());

    QFrame* fraMainFrame = nullptr;
    QFrame* pnlLogo = nullptr;
    QLabel* imgTVLogo = nullptr;
    QLabel* imgLogo = nullptr;
    QLabel* lblProductName = nullptr;
    QLabel* lblCompanyProduct = nullptr;
    QLabel* lblVersion = nullptr;
    QLabel* lblPlatform = nullptr;
    QLabel* lblCopyright = nullptr;
    QLabel* lblWarning = nullptr;
    QLabel* lblCurrentAction = nullptr;
    // Hidden unless a caller makes it visible for the About use.
    QPushButton* cmdOK = nullptr;

    // Shows the step's text and lets pending events run, so that it is
    // painted while the caller stays busy.
    void SetCurrentAction(const QString& text);

    // True keeps the window above all other windows; neither moves, sizes nor
    // activates it.
    bool Floating() const { return m_floating; }
    void SetFloating(bool newVal);

    // The platform label for a version record; "Platform" where the record
    // names no platform known here, with the service-pack text (up to its
    // first comma) in parentheses when it has one.
    static QString PlatformText(const OSVersionInfo& version);
    // The program's own logo picture.
    static QPixmap BuiltInLogo();

signals:
    void currentActionChanged(const QString& text);

private:
    void buildWindow(const QPixmap& builtInLogo);
    void loadStep(const QString& programFolder);
    void cmdOK_Click();

    bool m_floating = false;
};
