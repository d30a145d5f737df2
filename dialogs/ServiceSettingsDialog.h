#pragma once

#include "dialogs/ServiceSettingsFields.h"

#include <QDialog>

#include <functional>

class InfoSourceTab;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QWidget;

// The service settings dialog: reads one service's settings from the
// registry when its service number is set, writes them back on OK.
class frmServiceSettings : public QDialog {
    Q_OBJECT
public:
    explicit frmServiceSettings(QWidget* parent = nullptr);

    // Loads service `number`'s settings into the controls (0 loads nothing).
    void SetServiceNumber(qint16 number);
    qint16 ServiceNumber() const { return mServiceNumber; }

    // Called with true after OK wrote the settings, with false on Cancel.
    std::function<void(bool)> onPropertiesChanged;

    ServiceSettingsFields Fields() const;
    void ShowFields(const ServiceSettingsFields& fields);

    QTabWidget* tbsOptions() const { return mTabs; }
    InfoSourceTab* SourceTab() const { return mSource; }
    QLineEdit* txtServiceName() const { return mTxtServiceName; }
    QCheckBox* chkLogging() const { return mChkLogging; }
    QLineEdit* txtLoggingPath() const { return mTxtLoggingPath; }
    QCheckBox* chkTravelFlagActivate() const { return mChkTravel; }
    QLineEdit* txtTravelFlagActivate() const { return mTxtTravel; }
    QLineEdit* txtTravelFlagDeactivateTimeout() const { return mTxtTravelTimeout; }
    QCheckBox* chkPeriodic(PeriodicKind kind) const { return mChkPeriodic[int(kind)]; }
    QLineEdit* txtPeriodic(PeriodicKind kind) const { return mTxtPeriodic[int(kind)]; }
    QLineEdit* txtUpdateDisplay() const { return mTxtUpdateDisplay; }
    QLineEdit* txtNumberUpdates() const { return mTxtNumberUpdates; }
    QCheckBox* chkEnableBounce() const { return mChkBounce; }
    QLineEdit* txtZNTServer() const { return mTxtServer; }
    QComboBox* comboBouncePort() const { return mComboBouncePort; }
    QPushButton* cmdOK() const { return mCmdOK; }
    QPushButton* cmdCancel() const { return mCmdCancel; }

    // OK: the checks, then the settings are written and the dialog hides. A
    // bounce link to a control port of this program whose computer is named
    // (not an address) waits for the name's look-up before it is refused or
    // written; the tabs and OK are disabled meanwhile.
    void accept() override;
    void reject() override;
    void done(int result) override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QWidget* BuildGeneralTab();
    QWidget* BuildSourceTab();
    QWidget* BuildUpdatesTab();
    QWidget* BuildBounceTab();
    void FollowChecks();
    void LookUpBounceServer(const ServiceSettingsFields& fields, int ownPort);
    void EndLookUp();
    void Store(const ServiceSettingsFields& fields);

    qint16 mServiceNumber = 0;
    bool mLookingUp = false;
    quint64 mLookUps = 0; // the look-up whose answer is awaited
    QTabWidget* mTabs = nullptr;
    QLineEdit* mTxtServiceName = nullptr;
    QLineEdit* mTxtNoPicture = nullptr;
    QCheckBox* mChkLogging = nullptr;
    QLineEdit* mTxtLoggingPath = nullptr;
    QPushButton* mCmdBrowseLogging = nullptr;
    QCheckBox* mChkTravel = nullptr;
    QLineEdit* mTxtTravel = nullptr;
    QLineEdit* mTxtTravelTimeout = nullptr;
    QWidget* mTravelLabels[2] = {};
    InfoSourceTab* mSource = nullptr;
    QComboBox* mComboControlPort = nullptr;
    QComboBox* mComboCart[3] = {};
    QCheckBox* mChkPeriodic[kPeriodicKinds] = {};
    QLineEdit* mTxtPeriodic[kPeriodicKinds] = {};
    QLineEdit* mTxtNumberUpdates = nullptr;
    QLineEdit* mTxtUpdateDisplay = nullptr;
    QCheckBox* mChkTiming = nullptr;
    QCheckBox* mChkPresenter = nullptr;
    QCheckBox* mChkShow = nullptr;
    QCheckBox* mChkBounce = nullptr;
    QWidget* mFrameServer = nullptr;
    QLineEdit* mTxtServer = nullptr;
    QComboBox* mComboBouncePort = nullptr;
    QPushButton* mCmdOK = nullptr;
    QPushButton* mCmdCancel = nullptr;
};
