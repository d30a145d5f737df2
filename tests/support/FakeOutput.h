#pragma once

#include "core/OutputTypes.h"
#include "core/Registry.h"
#include "core/Service.h"
#include "core/ZNTOutput.h"
#include "platform/Wait.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

// An output for tests. Every member call is written to a shared journal as
// "<name> <member>" (the journal can also receive the service's events, so
// one list shows the whole order). A hook runs inside every call, after the
// journal line, so a test can act in the middle of a run: remove an output,
// ask for another update, or throw to play a failing output. With DelayMs
// set, each sending member then waits that long on the event loop, as a
// send to a slow peer does (the output's send is in progress meanwhile).
// Stopping the output ends that wait at once, as a real output's stop does,
// and the journal then says "<name> cut <member>".
//
// Its one setting, `Setting`, is kept under the kind's subkey of the service
// as "FakeSetting<n>", with set-or-delete-if-default like a real output.
class FakeOutput : public ZNTOutput {
public:
    using Hook = std::function<void(FakeOutput& self, const QString& member)>;

    FakeOutput(QString name, QStringList* journal, qint32 kind)
        : Name(std::move(name)), Journal(journal), Kind(kind) {}

    QString Name;
    QStringList* Journal = nullptr;
    qint32 Kind = 0;
    QString Setting;
    qint32 StatusCode = 0;
    int StopCount = 0;
    QPointer<QObject> Control;
    Hook OnCall;
    // The member whose call throws (empty: none).
    QString FailIn;
    // How long each sending member waits after its journal line.
    int DelayMs = 0;
    // The travel-flag text names the current item as it stood when the text
    // was formed.
    bool TravelTextNamesItem = false;
    // The update's journal line names the current item of the service it
    // was given ("<name> update <item>").
    bool UpdateNamesItem = false;
    // What its peer lacks once it is stopped (TakeOwedWork gives it once).
    std::vector<OwedWork> OwedOnStop;

    bool StartOutput(QObject* NewControlObject) override {
        Control = NewControlObject;
        m_stopped.Clear();
        return Record(QStringLiteral("start"));
    }
    bool StopOutput() override {
        ++StopCount;
        Control.clear();
        const bool result = Record(QStringLiteral("stop"));
        if (!m_waitingIn.isEmpty() && Journal)
            Journal->append(Name + QStringLiteral(" cut ") + m_waitingIn);
        m_stopped.Set();
        m_owed = std::exchange(OwedOnStop, {});
        return result;
    }
    std::vector<OwedWork> TakeOwedWork() override { return std::exchange(m_owed, {}); }
    QCoro::Task<bool> PrepareOutput(clsZNTService&) override {
        co_return co_await Send(QStringLiteral("prepare"));
    }
    QCoro::Task<bool> UpdateOutput(clsZNTService& service) override {
        if (UpdateNamesItem)
            co_return co_await Send(QStringLiteral("update ") + service.CurrentItem()->ItemName);
        co_return co_await Send(QStringLiteral("update"));
    }
    QCoro::Task<bool> FinishOutput(clsZNTService&) override {
        co_return co_await Send(QStringLiteral("finish"));
    }
    qint32 Status() override { return StatusCode; }
    void SetStatus(qint32 vNewValue) override { StatusCode = vNewValue; }
    QString GetShortTypeDescription() override { return QStringLiteral("Fake"); }
    QString GetStatusString(qint32& StatusColor) override {
        StatusColor = StatusColorWindow;
        return QString::number(StatusCode);
    }
    QString GetInformationString() override { return Name; }

    void StoreOutputInformation(qint16 ServiceNumber, qint16 OutputNumber) override {
        Record(QStringLiteral("store %1").arg(OutputNumber));
        SaveRegistryString(HKEY_LOCAL_MACHINE, Key(ServiceNumber), ValueName(OutputNumber), Setting,
                           QString());
    }
    void GetOutputInformation(qint16 ServiceNumber, qint16 OutputNumber) override {
        Record(QStringLiteral("get %1").arg(OutputNumber));
        Setting = GetRegistryString(HKEY_LOCAL_MACHINE, Key(ServiceNumber), ValueName(OutputNumber),
                                    QString());
    }

    QCoro::Task<bool> SendString(clsZNTService&, QString strString) override {
        co_return co_await Send(QStringLiteral("send ") + Visible(strString));
    }
    QCoro::Task<> SetTravelFlagActivated(clsZNTService&) override {
        co_await Send(QStringLiteral("travel on"));
    }
    QCoro::Task<> SetTravelFlagCleared(clsZNTService&) override {
        co_await Send(QStringLiteral("travel off"));
    }
    // The text is "on" or "off", followed by TravelTextTag when one is set
    // (the service's current item name, as the text was formed).
    QString TravelFlagText(clsZNTService& service, bool activated) override {
        QString text = activated ? QStringLiteral("on") : QStringLiteral("off");
        if (TravelTextNamesItem)
            text += QLatin1Char(' ') + service.CurrentItem()->ItemName;
        return text;
    }
    QCoro::Task<> SendTravelFlagText(clsZNTService&, QString text, bool) override {
        co_await Send(QStringLiteral("travel ") + text);
    }
    QCoro::Task<> SendScriptCommand(QString ScriptType, QString scriptCommand) override {
        co_await Send(QStringLiteral("script ") + ScriptType + QLatin1Char(' ') +
                      Visible(scriptCommand));
    }

private:
    QCoro::Task<bool> Send(QString member) {
        const bool result = Record(member);
        if (DelayMs > 0 && !m_stopped.IsSet()) {
            m_waitingIn = member;
            co_await PauseFor(DelayMs / 1000.0, &m_stopped);
            m_waitingIn.clear();
        }
        co_return result;
    }
    bool Record(const QString& member) {
        if (Journal)
            Journal->append(Name + QLatin1Char(' ') + member);
        if (OnCall)
            OnCall(*this, member);
        if (!FailIn.isEmpty() && member.startsWith(FailIn))
            throw std::runtime_error("fake output failure");
        return true;
    }
    CancelFlag m_stopped;
    QString m_waitingIn; // the member whose wait is in progress
    std::vector<OwedWork> m_owed;

    QString Key(qint16 serviceNumber) const {
        return QStringLiteral("Software\\Tolvane\\ZNT\\Service%1\\%2")
            .arg(serviceNumber)
            .arg(OutputTypeSubkey(Kind));
    }
    static QString ValueName(qint16 outputNumber) {
        return QStringLiteral("FakeSetting%1").arg(outputNumber);
    }
    // CR and LF written as \r and \n, so that journal lines stay one line.
    static QString Visible(QString text) {
        return text.replace(QLatin1Char('\r'), QStringLiteral("\\r"))
            .replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    }
};

using FakeOutputPtr = std::shared_ptr<FakeOutput>;
