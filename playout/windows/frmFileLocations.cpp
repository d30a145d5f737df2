/*
 * Lets the user edit the data folder and the audio wall's part folders, and applies them as one
 * step that can be taken back. OK takes a snapshot, holds the parts, points them at the folders in
 * the fields, finds or makes each folder and writes the INI file; only then are the data
 * directories made and the carts counted. The part table and CastrelDataLocation are shared
 * program state and change before the file is written, so the snapshot has to come first.
 */
#include "playout/windows/frmFileLocations.h"

#include "core/AppInfo.h"
#include "core/FileHelpers.h"
#include "core/windows/WidgetHelpers.h"
#include "platform/IniFile.h"
#include "platform/Prompter.h"
#include "playout/AudioWallSettings.h"
#include "playout/CartStore.h"
#include "playout/CastrelEnvironment.h"
#include "playout/PlayoutPath.h"
#include "playout/PlayoutText.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

const QString kSection = QStringLiteral("FileLocations");

// Trimmed, with one trailing separator dropped (a lone "/" stays the root).
QString FolderText(const QString& text) {
    // Only one separator goes: "D:\Carts\" becomes "D:\Carts", while "D:\Carts\\" keeps one of its
    // two.
    QString folder = TrimBlanks(text).trimmed();
    if (folder.size() > 1 && (folder.endsWith(QLatin1Char('\\')) || folder.endsWith('/')))
        folder.chop(1);
    return folder;
}

// Each part holds 1000 carts: part 1 gives "Carts 1 to 1000:" and part 2 "Carts 1001 to 2000:".
// The last part, 11, is open-ended.
QString PartCaption(int part) {
    if (part == frmFileLocations::PartCount)
        return QStringLiteral("Carts 10001 to...");
    return QStringLiteral("Carts %1 to %2:").arg((part - 1) * 1000 + 1).arg(part * 1000);
}

// The program values OK changes, kept to put back when storing fails.
struct LocationSnapshot {
    // The member initialisers copy the program's values at the moment the snapshot is constructed.
    QString dataLocation = CastrelDataLocation;
    std::array<CartPartEntry, CartPartCount + 1> parts = CartPart;
    void restore() const {
        CastrelDataLocation = dataLocation;
        std::array<bool, CartPartCount + 1> reopen{};
        for (int p = 1; p <= CartPartCount; ++p) {
            // Compared before the next line overwrites the directory. Only a part whose list was
            // open and whose folder changed needs connecting again; storeLocations() closed the
            // list of just such parts.
            reopen[p] = parts[p].IsOpen && CartPart[p].Directory != parts[p].Directory;
            CartPart[p].Directory = parts[p].Directory;
            CartPart[p].State = parts[p].State;
        }
        // A part that stays where it was reads its list there again.
        for (int p = 1; p <= CartPartCount; ++p) {
            // A second loop, so that the whole table is back in place before the first part
            // connects.
            if (reopen[p])
                ConnectAudioWall(p, true);
        }
    }
};

// Parts may share a folder, and they all take the same answer. The texts are compared exactly, so
// two spellings of one folder count as two.
void SetStateOfFolder(const QString& directory, qint32 state) {
    for (int p = 1; p <= CartPartCount; ++p) {
        if (CartPart[p].Directory == directory)
            CartPart[p].State = state;
    }
}

// Leaves State at 1 when the folder exists or could be made, and at 2 when it could not or the
// part has no folder.
void DecidePartState(int part) {
    const QString directory = CartPart[part].Directory;
    if (directory.isEmpty()) {
        CartPart[part].State = 2;
        return;
    }
    const QString local = PlayoutLocalPath(directory);
    const bool found = DirectoryExists(local) || CreateDirectoryPath(local, false);
    SetStateOfFolder(directory, found ? 1 : 2);
}

// Holds every part from lookups while OK decides the new folders, one at a
// time and with messages in between: a lookup under a message neither marks
// a folder that OK is still to make as missing nor makes a list whose create
// question the caller's connect is still to ask. A part that OK moves is
// held whether or not a list is there, until OK has finished.
class PartsAwaitingLocation {
public:
    PartsAwaitingLocation() { hold(true); }
    ~PartsAwaitingLocation() {
        // Runs on success and on failure alike, so no part stays held or marked as moving after
        // OK.
        hold(false);
        for (int p = 1; p <= CartPartCount; ++p)
            CartPart[p].Moving = false;
    }
    PartsAwaitingLocation(const PartsAwaitingLocation&) = delete;
    PartsAwaitingLocation& operator=(const PartsAwaitingLocation&) = delete;

private:
    static void hold(bool held) {
        for (int p = 1; p <= CartPartCount; ++p)
            CartPart[p].AwaitingLocation = held;
    }
};

} // namespace

// The window is built before the fields are loaded, because loadFields() fills its widgets and
// relies on the check box already being connected.
frmFileLocations::frmFileLocations(QWidget* owner) : QDialog(owner), IniFile(CastrelIniPath) {
    FolderChooser = [](QWidget* parent, const QString& title, const QString& start) {
        return QFileDialog::getExistingDirectory(parent, title, PlayoutLocalPath(start));
    };
    buildWindow();
    loadFields();
}

void frmFileLocations::buildWindow() {
    setObjectName(QStringLiteral("frmFileLocations"));
    setWindowTitle(QStringLiteral("Castrel File Locations"));
    auto* grid = new QGridLayout(this);
    Label1 = new QLabel(QStringLiteral("Data Location:"), this);
    txtDataLocation = new QLineEdit(this);
    txtDataLocation->setObjectName(QStringLiteral("txtDataLocation"));
    txtDataLocation->setMinimumWidth(360);
    SelectAllOnFocus(txtDataLocation);
    cmdChangeDataLoc = new QPushButton(QStringLiteral("Browse"), this);
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(txtDataLocation, 0, 1);
    grid->addWidget(cmdChangeDataLoc, 0, 2);
    connect(cmdChangeDataLoc, &QPushButton::clicked, this, [this] { browse(txtDataLocation); });

    chkUseOneCartLocation =
        new QCheckBox(QStringLiteral("Use one directory for all the carts on the Audiowall"), this);
    grid->addWidget(chkUseOneCartLocation, 1, 0, 1, 3);
    connect(chkUseOneCartLocation, &QCheckBox::toggled, this,
            &frmFileLocations::chkUseOneCartLocation_Click);

    for (int part = 1; part <= PartCount; ++part) {
        Label2[part] = new QLabel(PartCaption(part), this);
        txtCartLocations[part] = new QLineEdit(this);
        txtCartLocations[part]->setObjectName(QStringLiteral("txtCartLocations%1").arg(part));
        SelectAllOnFocus(txtCartLocations[part]);
        cmdChangeCartLocation[part] = new QPushButton(QStringLiteral("Browse"), this);
        grid->addWidget(Label2[part], part + 1, 0);
        grid->addWidget(txtCartLocations[part], part + 1, 1);
        grid->addWidget(cmdChangeCartLocation[part], part + 1, 2);
        QLineEdit* field = txtCartLocations[part];
        connect(cmdChangeCartLocation[part], &QPushButton::clicked, this,
                [this, field] { browse(field); });
        // Any change to a field copies part 1 again while one folder is in use. This also covers
        // text set by browse().
        connect(field, &QLineEdit::textChanged, this, [this] { copyFirstPart(); });
    }

    cmdDone = new QPushButton(QStringLiteral("OK"), this);
    cmdDone->setObjectName(QStringLiteral("cmdDone"));
    cmdDone->setDefault(true);
    grid->addWidget(cmdDone, PartCount + 2, 2);
    connect(cmdDone, &QPushButton::clicked, this, &frmFileLocations::cmdDone_Click);
}

// The box is still unchecked while the fields fill, so the change signals copy nothing. Checking
// it when all folders agree fires its toggled signal, which disables the fields of parts 2 to 11.
void frmFileLocations::loadFields() {
    txtDataLocation->setText(TrimBlanks(CastrelDataLocation).trimmed());
    bool allEqual = true;
    const QString first = TrimBlanks(CartPart[1].Directory).trimmed();
    for (int part = 1; part <= PartCount; ++part) {
        const QString folder = TrimBlanks(CartPart[part].Directory).trimmed();
        txtCartLocations[part]->setText(folder);
        allEqual = allEqual && folder == first;
    }
    if (allEqual)
        chkUseOneCartLocation->setChecked(true);
}

void frmFileLocations::chkUseOneCartLocation_Click() {
    const bool one = chkUseOneCartLocation->isChecked();
    for (int part = 2; part <= PartCount; ++part) {
        txtCartLocations[part]->setEnabled(!one);
        cmdChangeCartLocation[part]->setEnabled(!one);
        Label2[part]->setEnabled(!one);
    }
    copyFirstPart();
}

// setText() emits textChanged at once, which leads straight back here; m_copying stops that
// recursion.
void frmFileLocations::copyFirstPart() {
    if (m_copying || !chkUseOneCartLocation->isChecked())
        return;
    m_copying = true;
    for (int part = 2; part <= PartCount; ++part)
        txtCartLocations[part]->setText(txtCartLocations[1]->text());
    m_copying = false;
}

void frmFileLocations::browse(QLineEdit* field) {
    const QString answer = FolderChooser(
        this, QStringLiteral("Select the directory that the audio is stored in"), field->text());
    // An empty answer means the choice was cancelled, so the field keeps its text.
    if (!answer.isEmpty())
        field->setText(answer.trimmed());
}

// Works in two passes. Each part must have its new folder and State 0 before any folder is
// decided, because one decision is spread to all parts that share the folder. In a single pass, a
// later part would set its State back to 0 and have the same folder decided again.
bool frmFileLocations::storeLocations() {
    QList<::IniFile::Entry> entries;
    for (int part = 1; part <= PartCount; ++part) {
        const QString folder = FolderText(txtCartLocations[part]->text());
        txtCartLocations[part]->setText(folder);
        // A part that moves stops reading the list of the folder it leaves
        // at once: lookups run under the messages below, before the caller
        // connects the new folders.
        if (folder != CartPart[part].Directory) {
            CloseCartPartList(part);
            CartPart[part].Moving = true;
        }
        CartPart[part].Directory = folder;
        CartPart[part].State = 0;
    }
    for (int part = 1; part <= PartCount; ++part) {
        // With one folder for all eleven parts, deciding part 1 settles the other ten, so the
        // folder is tried once and not eleven times.
        if (CartPart[part].State == 0)
            DecidePartState(part);
        entries.append(
            {kSection, QStringLiteral("Carts%1").arg(part), FolderText(CartPart[part].Directory)});
    }
    CastrelDataLocation = txtDataLocation->text();
    entries.append({kSection, QStringLiteral("Data"), FolderText(CastrelDataLocation)});
    entries.append({kSection, QStringLiteral("Schedules"),
                    CastrelDataLocation + QStringLiteral("\\SCHEDULE")});
    entries.append(
        {kSection, QStringLiteral("Logs"), CastrelDataLocation + QStringLiteral("\\LOGS")});
    // All fourteen keys in one replacement of the file: a crash never leaves
    // half the new locations.
    return IniFile.isEmpty() || ::IniFile(PlayoutIniPath(IniFile)).writeStrings(entries);
}

bool frmFileLocations::takeLocations() {
    // Released on return, so that when storing fails the parts are free again before
    // cmdDone_Click() restores the snapshot and reconnects them.
    const PartsAwaitingLocation held;
    if (!storeLocations())
        return false;
    CreateCastrelDataDirectories(CastrelDataLocation);
    // Read after the folders are stored, so the count comes from part 1's new folder.
    NoCarts = ReadCartCount(CartPart[1].Directory);
    return true;
}

void frmFileLocations::cmdDone_Click() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    txtDataLocation->setText(FolderText(txtDataLocation->text()));
    // Must come before takeLocations(), which changes the values copied here.
    const LocationSnapshot before;
    if (!takeLocations()) {
        before.restore();
        // The wait cursor goes before the message, so the user does not answer the box under it.
        QApplication::restoreOverrideCursor();
        Prompter::current().message(
            QStringLiteral("The file locations could not be saved in:\n\n") +
                PlayoutIniPath(IniFile),
            PromptIcon::Exclamation, PromptButtons::Ok, AppInfo::Title);
        return;
    }
    QApplication::restoreOverrideCursor();
    accept();
}
