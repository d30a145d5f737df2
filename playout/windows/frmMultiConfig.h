#pragma once

#include "playout/PlayoutDialogs.h"

#include <QDialog>
#include <QIcon>
#include <QMap>
#include <QString>

#include <functional>

class QAction;
class QFrame;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QMenuBar;
class QPushButton;

// The configuration-set chooser: lists the playout INI files named in
// "ConfigFiles" (under HKEY_LOCAL_MACHINE HK_PRODUCT_KEY) with their
// descriptions, and leaves the chosen file name in CastrelIniPath when it
// closes (empty after Cancel or the close box). Its Options menu copies a
// set, changes a set's description and deletes a set; deleting removes only
// an INI file that lies in the folder of INI files.
class frmMultiConfig : public QDialog {
    Q_OBJECT
public:
    // Fills the list (UpdateDisplay) from the given key and standard file.
    frmMultiConfig(const QString& productKey, const QString& standardConfigFile,
                   QWidget* owner = nullptr);

    QString HK_PRODUCT_KEY;
    QString StandardConfigFile;

    // Asks for one line of text: true when cancelled. The general input box
    // (modal, no owner, button-face background) unless replaced (tests).
    std::function<bool(const QString& prompt, const QString& defaultText, int maxLength,
                       QString& result)>
        InputBox;

    QMenuBar* menuBar = nullptr;
    QMenu* mnuOptions = nullptr;
    QAction* mnuCopyConfig = nullptr;
    QAction* mnuCopySep = nullptr;
    QAction* mnuRenameConfig = nullptr;
    QAction* mnuRenameSep = nullptr;
    QAction* mnuDeleteConfig = nullptr;
    QListWidget* lvwConfigs = nullptr;
    QFrame* Line1 = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;
    QMap<QString, QIcon> imgListIcons;

    // Shows or hides the Options menu.
    void SetOptionsMenuVisible(bool visible);

    // Refills the list from the registry and the INI files.
    void UpdateDisplay();
    // The chosen file as listed; empty until OK.
    QString ChosenFile() const { return m_chosen; }

    // Item roles of the list: the file name as listed, the icon's key.
    static constexpr int KeyRole = Qt::UserRole;
    static constexpr int IconKeyRole = Qt::UserRole + 1;

public slots:
    void cmdOK_Click();
    void reject() override;
    void mnuCopyConfig_Click();
    void mnuRenameConfig_Click();
    void mnuDeleteConfig_Click();

private:
    void buildWindow();
    void addSet(const QString& name);
    QListWidgetItem* selectedSet() const;
    QString configFiles() const;
    void storeConfigFiles(const QString& list) const;
    bool deleteSetFile(const QString& key) const;

    QString m_chosen;
};

// The playout dialogs of the program's window layer.
class WindowPlayoutDialogs final : public PlayoutDialogs {
public:
    explicit WindowPlayoutDialogs(QWidget* owner = nullptr) : m_owner(owner) {}
    QString chooseConfigurationSet(const QString& productKey, const QString& standardConfigFile,
                                   bool showOptionsMenu) override;

private:
    QWidget* m_owner;
};
