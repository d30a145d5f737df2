/*
 * Shows the configuration sets named in a blank-separated registry list and lets the user pick,
 * copy, rename or delete one. Each name stands for an INI file, whose description and data folder
 * give the row its text and icon. The menu actions change the files or the list and then call
 * UpdateDisplay(), which rebuilds the rows from the registry, so a list item must not be used
 * after that call. OK puts the selected name into CastrelIniPath, and cancelling clears it.
 */
#include "playout/windows/frmMultiConfig.h"

#include "core/AppInfo.h"
#include "core/FileHelpers.h"
#include "core/Registry.h"
#include "core/TextHelpers.h"
#include "core/windows/GoodInputBox.h"
#include "core/windows/SystemColour.h"
#include "platform/IniFile.h"
#include "platform/Prompter.h"
#include "platform/TolvaneHome.h"
#include "playout/CastrelEnvironment.h"
#include "playout/PlayoutPath.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QStorageInfo>
#include <QStyle>
#include <QVBoxLayout>

namespace {

const QString kConfigFiles = QStringLiteral("ConfigFiles");
const QString kGeneral = QStringLiteral("General");
const QString kConfigName = QStringLiteral("ConfigName");

// File systems reached over the network.
bool IsRemoteFolder(const QString& path) {
    static const QStringList remote = {
        QStringLiteral("nfs"),   QStringLiteral("nfs4"),       QStringLiteral("cifs"),
        QStringLiteral("smb3"),  QStringLiteral("smbfs"),      QStringLiteral("fuse.sshfs"),
        QStringLiteral("sshfs"), QStringLiteral("9p"),         QStringLiteral("afs"),
        QStringLiteral("davfs"), QStringLiteral("fuse.davfs2")};
    // Decided by the type of the file system that holds the mapped path, so a network share
    // mounted into a local folder is found too. A path without a valid storage counts as local.
    const QStorageInfo storage(PlayoutLocalPath(path));
    return storage.isValid() && remote.contains(QString::fromLatin1(storage.fileSystemType()));
}

// A text that starts with two backslashes, such as "\\server\audio", is a network path by its form
// alone, so its file system is not asked. Other paths are looked up, and a set with no data folder
// gets the plain local drive.
QString IconKeyForData(const QString& data) {
    if (data.isEmpty())
        return QStringLiteral("localdrive");
    if (data.startsWith(QStringLiteral("\\\\")))
        return QStringLiteral("network");
    return IsRemoteFolder(data) ? QStringLiteral("networkdrive") : QStringLiteral("localdrive");
}

QIcon DriveIcon(QStyle::StandardPixmap base, const QColor& mark) {
    QPixmap picture = QApplication::style()->standardIcon(base).pixmap(32, 32);
    // An invalid colour, which {} gives, leaves the standard icon plain. Otherwise a dot goes in
    // the lower right corner: 20 plus 11 is 31, just inside the 32-pixel picture.
    if (mark.isValid()) {
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(mark);
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QRectF(20, 20, 11, 11));
    }
    return QIcon(picture);
}

} // namespace

frmMultiConfig::frmMultiConfig(const QString& productKey, const QString& standardConfigFile,
                               QWidget* owner)
    : QDialog(owner), HK_PRODUCT_KEY(productKey), StandardConfigFile(standardConfigFile) {
    // Set before any menu action can run, and replaceable afterwards. A true return makes the menu
    // actions stop without changing anything.
    InputBox = [](const QString& prompt, const QString& defaultText, int maxLength,
                  QString& result) {
        return GoodInputBox(prompt, AppInfo::Title, defaultText, maxLength, result, nullptr,
                            QString(), true, ButtonFaceColour, nullptr);
    };
    buildWindow();
    UpdateDisplay();
}

void frmMultiConfig::buildWindow() {
    setObjectName(QStringLiteral("frmMultiConfig"));
    setWindowTitle(QStringLiteral("Which configuration set do you want to use?"));
    // The icons must be in place before the constructor calls UpdateDisplay(), since addSet()
    // looks them up by these keys.
    imgListIcons.insert(QStringLiteral("localdrive"), DriveIcon(QStyle::SP_DriveHDIcon, {}));
    imgListIcons.insert(QStringLiteral("networkdrive"),
                        DriveIcon(QStyle::SP_DriveNetIcon, QColor(0x2a, 0x8f, 0x3a)));
    imgListIcons.insert(QStringLiteral("network"), DriveIcon(QStyle::SP_DriveNetIcon, {}));

    menuBar = new QMenuBar(this);
    mnuOptions = menuBar->addMenu(QStringLiteral("&Options"));
    mnuCopyConfig = mnuOptions->addAction(QStringLiteral("Copy Configuration"));
    mnuCopySep = mnuOptions->addSeparator();
    mnuRenameConfig = mnuOptions->addAction(QStringLiteral("Rename Configuration"));
    mnuRenameSep = mnuOptions->addSeparator();
    mnuDeleteConfig = mnuOptions->addAction(QStringLiteral("Delete Configuration"));
    connect(mnuCopyConfig, &QAction::triggered, this, &frmMultiConfig::mnuCopyConfig_Click);
    connect(mnuRenameConfig, &QAction::triggered, this, &frmMultiConfig::mnuRenameConfig_Click);
    connect(mnuDeleteConfig, &QAction::triggered, this, &frmMultiConfig::mnuDeleteConfig_Click);

    lvwConfigs = new QListWidget(this);
    lvwConfigs->setObjectName(QStringLiteral("lvwConfigs"));
    lvwConfigs->setIconSize(QSize(32, 32));
    lvwConfigs->setMinimumSize(420, 200);
    connect(lvwConfigs, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        lvwConfigs->setToolTip(QStringLiteral("Selected Configuration : ") +
                               item->data(KeyRole).toString());
    });
    // A double click acts as OK on the row it has selected.
    connect(lvwConfigs, &QListWidget::itemDoubleClicked, this, &frmMultiConfig::cmdOK_Click);

    Line1 = new QFrame(this);
    Line1->setFrameShape(QFrame::HLine);
    Line1->setFrameShadow(QFrame::Sunken);
    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setDefault(true);
    cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
    connect(cmdOK, &QPushButton::clicked, this, &frmMultiConfig::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmMultiConfig::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(menuBar);
    layout->addWidget(lvwConfigs);
    layout->addWidget(Line1);
    layout->addLayout(buttons);
}

// The bar is hidden together with its only menu, so that no empty strip stays above the list.
void frmMultiConfig::SetOptionsMenuVisible(bool visible) {
    mnuOptions->menuAction()->setVisible(visible);
    menuBar->setVisible(visible);
}

// Read from the registry on each call and not kept in the dialog, so a change made through
// storeConfigFiles() shows at the next UpdateDisplay().
QString frmMultiConfig::configFiles() const {
    return GetRegistryString(HKEY_LOCAL_MACHINE, HK_PRODUCT_KEY, kConfigFiles, QString());
}

void frmMultiConfig::storeConfigFiles(const QString& list) const {
    SaveRegistryString(HKEY_LOCAL_MACHINE, HK_PRODUCT_KEY, kConfigFiles, list, QString());
}

void frmMultiConfig::UpdateDisplay() {
    lvwConfigs->clear();
    QString list = configFiles();
    // An empty list is filled with the standard set, both in the registry and in this display, and
    // that set's file gets a description. Without a standard file nothing is stored.
    if (list.isEmpty()) {
        if (!StandardConfigFile.isEmpty()) {
            storeConfigFiles(StandardConfigFile);
            IniFile(PlayoutIniPath(StandardConfigFile))
                .writeString(kGeneral, kConfigName, QStringLiteral("Standard Configuration"));
        }
        list = StandardConfigFile;
    }
    // The added blank gives the last name a separator after it, like the others.
    list += QLatin1Char(' ');
    int start = 1;
    while (true) {
        int foundAt = 0;
        const QString name = GetNextField(list, start, QStringLiteral(" "), foundAt, true, true);
        if (name.isEmpty())
            break;
        addSet(name);
        if (foundAt == 0)
            break;
        // Positions count from 1 and foundAt is where the separator was, so the next name is
        // looked for one place after it. A foundAt of 0 has already ended the loop.
        start = foundAt + 1;
    }
}

// Names are compared with their case, so "A.ini" and "a.ini" would make two rows, whereas deleting
// treats them as the same entry.
void frmMultiConfig::addSet(const QString& name) {
    // Each file name is listed once.
    for (int row = 0; row < lvwConfigs->count(); ++row) {
        if (lvwConfigs->item(row)->data(KeyRole).toString() == name)
            return;
    }
    const IniFile ini(PlayoutIniPath(name));
    // A file without a description shows its own name instead.
    const QString description = ini.readString(kGeneral, kConfigName, name.trimmed());
    const QString data =
        ini.readString(QStringLiteral("FileLocations"), QStringLiteral("Data"), QString());
    const QString iconKey = IconKeyForData(data);
    auto* item = new QListWidgetItem(imgListIcons.value(iconKey), description.trimmed());
    // The row shows the description, which need not be unique, so the file name travels with the
    // item. The other methods identify a set by this key.
    item->setData(KeyRole, name);
    item->setData(IconKeyRole, iconKey);
    lvwConfigs->addItem(item);
}

// Gives null when nothing is selected, and each caller then returns without doing anything.
QListWidgetItem* frmMultiConfig::selectedSet() const {
    const QList<QListWidgetItem*> selected = lvwConfigs->selectedItems();
    return selected.isEmpty() ? nullptr : selected.first();
}

void frmMultiConfig::cmdOK_Click() {
    const QListWidgetItem* item = selectedSet();
    if (!item)
        return;
    m_chosen = item->data(KeyRole).toString();
    // Set before accept() ends the dialog, so the program's INI path is already right when exec()
    // returns.
    CastrelIniPath = m_chosen;
    accept();
}

// Overrides QDialog's slot, so Escape clears the choice just as the Cancel button does.
void frmMultiConfig::reject() {
    m_chosen.clear();
    CastrelIniPath.clear();
    QDialog::reject();
}

void frmMultiConfig::mnuCopyConfig_Click() {
    const QListWidgetItem* item = selectedSet();
    if (!item)
        return;
    QString name;
    if (InputBox(QStringLiteral("What filename do you want to use for the new Configuration "
                                "Set?\n\n(You can only use letters and numbers)"),
                 QString(), 20, name))
        return;
    // Blanks separate the names in the registry list, so a name holding one would be read back as
    // two. "night 2" becomes "night2" here and "night2.ini" further down.
    name.remove(QLatin1Char(' '));
    if (name.isEmpty())
        return;
    // Checked before the extension is added, because its dot is neither a letter nor a number.
    if (!ValidateCharacters(name, 2)) {
        Prompter::current().message(QStringLiteral("You can only use letters and numbers"),
                                    PromptIcon::Information, PromptButtons::Ok, AppInfo::Title);
        return;
    }
    if (!name.endsWith(QStringLiteral(".INI"), Qt::CaseInsensitive))
        name += QStringLiteral(".ini");
    QString description;
    if (InputBox(QStringLiteral("What Description do you want to use for the new Configuration "
                                "Set?"),
                 QStringLiteral("Copy of ") + item->text(), 30, description))
        return;
    const QString key = item->data(KeyRole).toString();
    const QString target = QDir(GetWindowsFolder()).filePath(name);
    // The file is copied before the list changes, so a copy that fails or is given up leaves no
    // entry without a file.
    if (ShellFileOperation(PlayoutIniPath(key), target, QStringLiteral("Copying Configuration"),
                           false, true) != 0)
        return;
    storeConfigFiles(configFiles() + QLatin1Char(' ') + name);
    // Written after the copy, which brings the source set's description along.
    IniFile(name).writeString(kGeneral, kConfigName, description);
    UpdateDisplay();
}

// Changes only the description inside the INI file. The file name and the registry list stay, so
// the set keeps its key.
void frmMultiConfig::mnuRenameConfig_Click() {
    const QListWidgetItem* item = selectedSet();
    if (!item)
        return;
    QString description;
    if (InputBox(QStringLiteral("What Description do you want to use for this Configuration Set?"),
                 item->text(), 30, description))
        return;
    IniFile(PlayoutIniPath(item->data(KeyRole).toString()))
        .writeString(kGeneral, kConfigName, description);
    UpdateDisplay();
}

// Returns false only when a removal was tried and failed. A file that lies elsewhere, is missing
// or is empty is left alone and counts as done, so the caller still drops the set from the list.
bool frmMultiConfig::deleteSetFile(const QString& key) const {
    // Only a set named without a folder has its file here; nothing outside
    // the folder of INI files is ever deleted.
    if (!GetFolderPart(key, false).isEmpty())
        return true;
    const QFileInfo file(PlayoutIniPath(key));
    const QString folder = QFileInfo(GetWindowsFolder()).absoluteFilePath();
    // The folders are compared as absolute paths, so only a file directly in the folder of INI
    // files passes, not one in a folder below it.
    if (file.absolutePath() != folder || !file.isFile() || GetFileLength(file.filePath()) <= 0)
        return true;
    return QFile::remove(file.filePath());
}

void frmMultiConfig::mnuDeleteConfig_Click() {
    const QListWidgetItem* item = selectedSet();
    if (!item)
        return;
    // If the last entry went, the list would be empty and UpdateDisplay() would fill it with the
    // standard set again.
    if (lvwConfigs->count() == 1) {
        Prompter::current().message(QStringLiteral("You cannot delete the last Configuration Set"),
                                    PromptIcon::Information, PromptButtons::Ok, AppInfo::Title);
        return;
    }
    if (Prompter::current().message(QStringLiteral("Are you sure you want to delete the ") +
                                        item->text() + QStringLiteral(" Configuration Set?"),
                                    PromptIcon::Question, PromptButtons::YesNo, AppInfo::Title,
                                    PromptAnswer::No) != PromptAnswer::Yes)
        return;
    const QString key = item->data(KeyRole).toString();
    // The file goes first: when it cannot be removed, the set stays in the list and can still be
    // chosen.
    if (!deleteSetFile(key)) {
        ReportError(QStringLiteral("removing the configuration set"), ErrPermissionDenied, false);
    } else {
        QStringList entries = configFiles().split(QLatin1Char(' '));
        for (QString& entry : entries) {
            // Case is ignored, so each spelling of the name is cleared. Taking "b.ini" out of
            // "A.ini B.ini" leaves "A.ini " after the join, and trimmed() drops the blank at the
            // end.
            if (entry.compare(key, Qt::CaseInsensitive) == 0)
                entry.clear();
        }
        storeConfigFiles(entries.join(QLatin1Char(' ')).trimmed());
    }
    UpdateDisplay();
}

QString WindowPlayoutDialogs::chooseConfigurationSet(const QString& productKey,
                                                     const QString& standardConfigFile,
                                                     bool showOptionsMenu) {
    frmMultiConfig chooser(productKey, standardConfigFile, m_owner);
    chooser.SetOptionsMenuVisible(showOptionsMenu);
    // The caller may have a wait cursor showing. The arrow is then laid over it while the dialog
    // is open and taken off again afterwards, so the caller's cursor returns. Without an override
    // nothing is pushed, and so nothing may be popped.
    const bool pointerSet = QApplication::overrideCursor() != nullptr;
    if (pointerSet)
        QApplication::setOverrideCursor(Qt::ArrowCursor);
    chooser.exec();
    if (pointerSet)
        QApplication::restoreOverrideCursor();
    return chooser.ChosenFile();
}
