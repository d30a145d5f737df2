/*
 * Shows and edits the settings of one service over four tabs. SetServiceNumber reads the stored
 * values into a ServiceSettingsFields and ShowFields spreads it over the controls; OK gathers the
 * controls again with Fields, has them checked, and Store writes them. A bounce link that might
 * lead back to this program can need a name look-up first, so OK may end later, in a callback,
 * with mLookingUp and mLookUps guarding the wait. Whatever ends the dialog passes through done,
 * which outdates an answer still due.
 */
#include "dialogs/ServiceSettingsDialog.h"

#include "core/AppInfo.h"
#include "core/OwnControlPorts.h"
#include "core/windows/WidgetHelpers.h"
#include "dialogs/InfoSource.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Port n sits at index n - 1, so port 7 is index 6; ShowFields and Fields convert by one in each
// direction, and no selection (index -1) reads as port 0. The length has to match the 20 that
// ReadServiceSettingsFields accepts.
QComboBox* PortList() {
    auto* combo = new QComboBox;
    for (int n = 1; n <= 20; ++n)
        combo->addItem(QStringLiteral("Port %1").arg(n));
    return combo;
}

QComboBox* CartLineList() {
    auto* combo = new QComboBox;
    for (int n = 1; n <= 3; ++n)
        combo->addItem(QStringLiteral("Cart Line %1").arg(n));
    return combo;
}

// The limits hold back typing only: setText in ShowFields can still put in a longer or different
// stored text, which is why number ranges are tested again on OK.
QLineEdit* NumberBox(int maxLength, bool digitsOnly) {
    auto* box = new QLineEdit;
    LimitTyping(box, maxLength);
    // The pattern has to match the whole text, yet it lets through an empty box and several dots,
    // such as "1.2.3". The box owns the validator as its parent.
    if (digitsOnly)
        box->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.]*")), box));
    return box;
}

} // namespace

// Builds the controls of all tabs before connecting any signal, because FollowChecks reads check
// boxes from three tabs and would meet null pointers if it ran earlier.
frmServiceSettings::frmServiceSettings(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Service Settings"));
    mTabs = new QTabWidget;
    // General has to stay at index 0: accept brings that index to the front when a General field
    // is refused.
    mTabs->addTab(BuildGeneralTab(), QStringLiteral("General"));
    mTabs->addTab(BuildSourceTab(), QStringLiteral("Source Settings"));
    mTabs->addTab(BuildUpdatesTab(), QStringLiteral("Updates"));
    mTabs->addTab(BuildBounceTab(), QStringLiteral("ZNT Bounce"));
    mCmdOK = new QPushButton(QStringLiteral("OK"));
    mCmdOK->setDefault(true);
    mCmdCancel = new QPushButton(QStringLiteral("Cancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(mCmdOK);
    buttons->addWidget(mCmdCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(mTabs);
    layout->addLayout(buttons);
    connect(mCmdOK, &QPushButton::clicked, this, &frmServiceSettings::accept);
    connect(mCmdCancel, &QPushButton::clicked, this, &frmServiceSettings::reject);
    for (QCheckBox* box : {mChkLogging, mChkTravel, mChkBounce})
        connect(box, &QCheckBox::toggled, this, &frmServiceSettings::FollowChecks);
    for (QCheckBox* box : mChkPeriodic)
        connect(box, &QCheckBox::toggled, this, &frmServiceSettings::FollowChecks);
    mTabs->setCurrentIndex(0);
    for (QLineEdit* box : {mTxtServiceName, mTxtNoPicture, mTxtTravelTimeout, mTxtUpdateDisplay})
        SelectAllOnFocus(box);
    for (QLineEdit* box : mTxtPeriodic)
        SelectAllOnFocus(box);
    // No toggle has fired yet, so this first call disables the boxes whose checks start out clear.
    FollowChecks();
}

QWidget* frmServiceSettings::BuildGeneralTab() {
    auto* page = new QWidget;
    auto* general = new QGroupBox(QStringLiteral("General Settings"));
    auto* form = new QFormLayout(general);
    mTxtServiceName = new QLineEdit;
    form->addRow(QStringLiteral("&Service or Station Name:"), mTxtServiceName);
    mTxtNoPicture = new QLineEdit;
    form->addRow(new QLabel(
        QStringLiteral("Filename to use when there is no picture associated with an item:")));
    form->addRow(mTxtNoPicture);
    mChkLogging = new QCheckBox(QStringLiteral("Log DAB (and Serial) in:"));
    mTxtLoggingPath = new QLineEdit;
    mCmdBrowseLogging = new QPushButton(QStringLiteral("..."));
    auto* logRow = new QHBoxLayout;
    logRow->addWidget(mChkLogging);
    logRow->addWidget(mTxtLoggingPath, 1);
    logRow->addWidget(mCmdBrowseLogging);
    form->addRow(logRow);

    auto* travel = new QGroupBox(QStringLiteral("Travel Information:"));
    auto* tl = new QVBoxLayout(travel);
    mChkTravel = new QCheckBox(
        QStringLiteral("Turn on 'Travel flag' when Current Item's Title starts with:"));
    mTxtTravel = new QLineEdit;
    mTxtTravelTimeout = NumberBox(3, true);
    auto* off = new QLabel(QStringLiteral("Turn Flag off :"));
    auto* after = new QLabel(QStringLiteral("seconds after the Current Item Changes."));
    mTravelLabels[0] = off;
    mTravelLabels[1] = after;
    auto* timeoutRow = new QHBoxLayout;
    timeoutRow->addWidget(off);
    timeoutRow->addWidget(mTxtTravelTimeout);
    timeoutRow->addWidget(after, 1);
    tl->addWidget(mChkTravel);
    tl->addWidget(mTxtTravel);
    tl->addLayout(timeoutRow);

    auto* layout = new QVBoxLayout(page);
    layout->addWidget(general);
    layout->addWidget(travel);
    layout->addStretch(1);
    return page;
}

// The page is the InfoSourceTab itself; only the form inside its playout panel is filled here. The
// path boxes of the file sources come from that class and are reached through PathBox.
QWidget* frmServiceSettings::BuildSourceTab() {
    mSource = new InfoSourceTab;
    auto* form = new QFormLayout(mSource->PlayoutPanel());
    mComboControlPort = PortList();
    form->addRow(QStringLiteral("&Listen for connections on:"), mComboControlPort);
    form->addRow(new QLabel(
        QStringLiteral("When playing an item unless told otherwise, use the cart lines as:")));
    const char* const labels[3] = {"&Item Name:", "A&rtist 1:", "Ar&tist 2:"};
    for (int i = 0; i < 3; ++i) {
        mComboCart[i] = CartLineList();
        form->addRow(QLatin1String(labels[i]), mComboCart[i]);
    }
    return mSource;
}

QWidget* frmServiceSettings::BuildUpdatesTab() {
    auto* page = new QWidget;
    auto* periodic = new QGroupBox(QStringLiteral("Periodic Updates:"));
    auto* form = new QFormLayout(periodic);
    auto* intro =
        new QLabel(QStringLiteral("Automatically re-send (update) the outputs "
                                  "periodically as set out below. The times are in seconds."));
    intro->setWordWrap(true);
    form->addRow(intro);
    // Rows stand in screen order, while each pair of controls is stored under the number of its
    // kind. They can be reordered, but each kind needs a row: FollowChecks goes through all
    // kPeriodicKinds entries and would use a null pointer.
    const struct {
        PeriodicKind kind;
        const char* caption;
        bool digitsOnly;
    } rows[] = {{PeriodicKind::Serial, "Update &Serial Outputs:", false},
                {PeriodicKind::HTTP, "Update &HTTP Outputs:", false},
                {PeriodicKind::Web, "Update &Web outputs:", true},
                {PeriodicKind::Encoder, "Update &Encoders:", true},
                {PeriodicKind::DAB, "Update &DAB outputs:", true}};
    for (const auto& row : rows) {
        const int i = int(row.kind);
        mChkPeriodic[i] = new QCheckBox(QLatin1String(row.caption));
        mTxtPeriodic[i] = NumberBox(4, row.digitsOnly);
        form->addRow(mChkPeriodic[i], mTxtPeriodic[i]);
    }
    mTxtUpdateDisplay = NumberBox(4, true);
    form->addRow(QStringLiteral("Update ZNT &display:"), mTxtUpdateDisplay);

    auto* versions = new QGroupBox(QStringLiteral("Multiple Updated Versions:"));
    auto* vf = new QFormLayout(versions);
    mTxtNumberUpdates = NumberBox(3, false);
    vf->addRow(QStringLiteral("Number of updates stored on servers:"), mTxtNumberUpdates);
    auto* explain = new QLabel(QStringLiteral(
        "A chronological series of updates stored on servers lets listeners see the "
        "information that matches the delay of their audio stream. This is usually only "
        "useful when the Encoder output makes browsers load the updated pages."));
    explain->setWordWrap(true);
    vf->addRow(explain);

    auto* misc = new QGroupBox(QStringLiteral("Miscellaneous Options:"));
    auto* ml = new QVBoxLayout(misc);
    mChkTiming = new QCheckBox(QStringLiteral(
        "Update the Outputs if the Start Time information changes by more than 1 second"));
    mChkPresenter =
        new QCheckBox(QStringLiteral("Update the Outputs if the Show Presenter Changes"));
    mChkShow = new QCheckBox(QStringLiteral("Update the Outputs if the Show Title Changes"));
    ml->addWidget(mChkTiming);
    ml->addWidget(mChkPresenter);
    ml->addWidget(mChkShow);

    auto* layout = new QVBoxLayout(page);
    layout->addWidget(periodic);
    layout->addWidget(versions);
    layout->addWidget(misc);
    return page;
}

QWidget* frmServiceSettings::BuildBounceTab() {
    auto* page = new QWidget;
    mChkBounce = new QCheckBox(QStringLiteral("Bounce all information straight on to another ZNT"));
    mFrameServer = new QGroupBox;
    auto* form = new QFormLayout(mFrameServer);
    mTxtServer = new QLineEdit;
    mComboBouncePort = PortList();
    form->addRow(QStringLiteral("Computer Name/TCP-IP Address:"), mTxtServer);
    form->addRow(QStringLiteral("Connect using:"), mComboBouncePort);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(mChkBounce);
    layout->addWidget(mFrameServer);
    layout->addStretch(1);
    return page;
}

// Sets the dependent controls from the present state of the check boxes, with no memory of what
// changed, so it can run at any time once the tabs are built.
void frmServiceSettings::FollowChecks() {
    const bool logging = mChkLogging->isChecked();
    EnableBox(mTxtLoggingPath, logging);
    mCmdBrowseLogging->setEnabled(logging);
    const bool travel = mChkTravel->isChecked();
    EnableBox(mTxtTravel, travel);
    EnableBox(mTxtTravelTimeout, travel);
    for (QWidget* label : mTravelLabels)
        label->setEnabled(travel);
    const bool bounce = mChkBounce->isChecked();
    mFrameServer->setEnabled(bounce);
    EnableBox(mTxtServer, bounce);
    EnableBox(mComboBouncePort, bounce);
    for (int i = 0; i < kPeriodicKinds; ++i)
        EnableBox(mTxtPeriodic[i], mChkPeriodic[i]->isChecked());
}

// Zero only puts the control port on its first entry and leaves the other controls as they stand.
// The number is kept for Store and OwnPortOfBounce, so it must be set before OK.
void frmServiceSettings::SetServiceNumber(qint16 number) {
    mServiceNumber = number;
    mComboControlPort->setCurrentIndex(0);
    if (number == 0)
        return;
    ShowFields(ReadServiceSettingsFields(number));
}

// A setChecked that changes a box runs FollowChecks in the middle of the filling. That works on
// half-filled controls because it reads nothing but check boxes.
void frmServiceSettings::ShowFields(const ServiceSettingsFields& f) {
    mTxtServiceName->setText(f.serviceName);
    mTxtNoPicture->setText(f.noPictureFileName);
    mTxtLoggingPath->setText(f.loggingPath);
    mChkLogging->setChecked(f.logging);
    mTxtTravel->setText(f.travelFlagText);
    mTxtTravelTimeout->setText(f.travelFlagTimeout);
    mChkTravel->setChecked(f.travelFlag);
    mTxtUpdateDisplay->setText(f.updateDisplay);
    mChkTiming->setChecked(f.updateOnTimingChange);
    mChkPresenter->setChecked(f.processPresenterUpdates);
    mChkShow->setChecked(f.processShowUpdates);
    mSource->SelectSource(f.sourceCode);
    for (qint32 code : {kSourceDallet50, kSourceDallet51, kSourceGenericText}) {
        const QString file = code == kSourceDallet50   ? f.dallet50File
                             : code == kSourceDallet51 ? f.dallet51File
                                                       : f.genericTextFile;
        // An empty path is skipped, so the box keeps the text it already has instead of being
        // blanked. ReadServiceSettingsFields assigns at most one of the three.
        if (!file.isEmpty())
            mSource->PathBox(code)->setText(file);
    }
    // A port of 0 becomes index -1, which clears the selection: a stored 25 shows as an empty list
    // rather than as a wrong port.
    mComboControlPort->setCurrentIndex(f.controlPort - 1);
    for (int i = 0; i < 3; ++i)
        mComboCart[i]->setCurrentIndex(f.cartLines[size_t(i)] - 1);
    for (int i = 0; i < kPeriodicKinds; ++i) {
        mChkPeriodic[i]->setChecked(f.periodic[size_t(i)].ticked);
        mTxtPeriodic[i]->setText(f.periodic[size_t(i)].text);
    }
    mTxtNumberUpdates->setText(f.numberUpdates);
    mChkBounce->setChecked(f.bounce);
    mTxtServer->setText(f.bounceServer);
    mComboBouncePort->setCurrentIndex(f.bouncePort - 1);
    FollowChecks();
}

// The reverse of ShowFields. It takes the text of every box, ticked or not, and all three source
// paths; the check and the write decide which of them count.
ServiceSettingsFields frmServiceSettings::Fields() const {
    ServiceSettingsFields f;
    f.serviceName = mTxtServiceName->text();
    f.noPictureFileName = mTxtNoPicture->text();
    f.logging = mChkLogging->isChecked();
    f.loggingPath = mTxtLoggingPath->text();
    f.travelFlag = mChkTravel->isChecked();
    f.travelFlagText = mTxtTravel->text();
    f.travelFlagTimeout = mTxtTravelTimeout->text();
    f.sourceCode = mSource->SourceCode();
    f.dallet50File = mSource->PathBox(kSourceDallet50)->text();
    f.dallet51File = mSource->PathBox(kSourceDallet51)->text();
    f.genericTextFile = mSource->PathBox(kSourceGenericText)->text();
    f.controlPort = mComboControlPort->currentIndex() + 1;
    for (int i = 0; i < 3; ++i)
        f.cartLines[size_t(i)] = mComboCart[i]->currentIndex() + 1;
    for (int i = 0; i < kPeriodicKinds; ++i)
        f.periodic[size_t(i)] = {mChkPeriodic[i]->isChecked(), mTxtPeriodic[i]->text()};
    f.numberUpdates = mTxtNumberUpdates->text();
    f.updateDisplay = mTxtUpdateDisplay->text();
    f.updateOnTimingChange = mChkTiming->isChecked();
    f.processPresenterUpdates = mChkPresenter->isChecked();
    f.processShowUpdates = mChkShow->isChecked();
    f.bounce = mChkBounce->isChecked();
    f.bounceServer = mTxtServer->text();
    f.bouncePort = mComboBouncePort->currentIndex() + 1;
    return f;
}

void frmServiceSettings::accept() {
    // While the bounce link's computer is looked up, its answer ends the OK.
    if (mLookingUp)
        return;
    const ServiceSettingsFields fields = Fields();
    // A refused General-tab field brings its tab to the front before the
    // message comes up.
    const ServiceSettingsCheck check = CheckServiceSettingsFields(
        fields, Prompter::current(), [this] { mTabs->setCurrentIndex(0); });
    if (!check.passed)
        return;
    // Zero means that the bounce is off or that its port number isn't one of this program's own.
    // The server's address then doesn't matter and no look-up is needed.
    const int ownPort = fields.bounce ? OwnPortOfBounce(mServiceNumber, fields) : 0;
    if (ownPort == 0) {
        Store(fields);
        return;
    }
    if (const std::optional<bool> thisMachine = AddressIsThisMachine(fields.bounceServer)) {
        if (*thisMachine)
            RefuseOwnBounce(ownPort, Prompter::current());
        else
            Store(fields);
        return;
    }
    LookUpBounceServer(fields, ownPort);
}

void frmServiceSettings::LookUpBounceServer(const ServiceSettingsFields& fields, int ownPort) {
    // Nothing is typed meanwhile: what is stored is what was checked.
    mLookingUp = true;
    // Cancel stays enabled, so a slow look-up can be abandoned.
    mTabs->setEnabled(false);
    mCmdOK->setEnabled(false);
    // Each look-up takes the next number. If this one gets 1 and the dialog is cancelled, done
    // raises mLookUps to 2 and the late answer, still holding 1, is dropped.
    const quint64 asked = ++mLookUps;
    // The fields are captured by copy: the reference points at a local of accept, which is gone
    // once accept has returned and a later answer arrives.
    LookUpThisMachine(fields.bounceServer, this, [this, asked, fields, ownPort](bool thisMachine) {
        if (asked != mLookUps)
            return; // the dialog ended meanwhile
        // The controls are freed before the message or the write, so after a refusal or a failed
        // save the user can edit and press OK again.
        EndLookUp();
        if (thisMachine)
            RefuseOwnBounce(ownPort, Prompter::current());
        else
            Store(fields);
    });
}

void frmServiceSettings::EndLookUp() {
    mLookingUp = false;
    mTabs->setEnabled(true);
    mCmdOK->setEnabled(true);
}

// OK and Cancel arrive here through QDialog::accept and QDialog::reject, which call this virtual
// method. Without the raised count, a dialog cancelled during a look-up could still store its
// fields when the answer came.
void frmServiceSettings::done(int result) {
    ++mLookUps;
    EndLookUp();
    QDialog::done(result);
}

// The last step of OK. After a failed write the dialog stays open with its contents and
// onPropertiesChanged isn't called; after a good one it is called first and the dialog hides
// second.
void frmServiceSettings::Store(const ServiceSettingsFields& fields) {
    if (!WriteServiceSettingsFields(mServiceNumber, fields)) {
        Prompter::current().message(
            QStringLiteral("The settings of this service could not be saved; the previous "
                           "settings are kept."),
            PromptIcon::Exclamation, PromptButtons::Ok, AppInfo::Title);
        return;
    }
    if (onPropertiesChanged)
        onPropertiesChanged(true);
    QDialog::accept();
}

void frmServiceSettings::reject() {
    if (onPropertiesChanged)
        onPropertiesChanged(false);
    QDialog::reject();
}

void frmServiceSettings::closeEvent(QCloseEvent* event) {
    // The close box ends the dialog as an answer that leaves
    // ServicePropertiesChanged as it was: it hides and tells its caller.
    event->ignore();
    // Going to done rather than reject is what leaves onPropertiesChanged uncalled; the base
    // closeEvent would call reject on a visible dialog.
    done(QDialog::Rejected);
}
