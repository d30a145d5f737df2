#pragma once

#include "core/OutputTypes.h"
#include "core/Registry.h"
#include "core/ZNTOutput.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <stdexcept>

// An output for tests. Every member call is written to a shared journal as
// "<name> <member>" (the journal can also receive the service's events, so
// one list shows the whole order). A hook runs inside every call, after the
// journal line, so a test can act in the middle of a run: remove an output,
// ask for another update, or throw to play a failing output.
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

    bool StartOutput(QObject* NewControlObject) override {
        Control = NewControlObject;
        return Record(QStringLiteral("start"));
    }
    bool StopOutput() override {
        ++StopCount;
        Control.clear();
        return Record(QStringLiteral("stop"));
    }
    bool PrepareOutput(clsZNTService&) override { return Record(QStringLiteral("prepare")); }
    bool UpdateOutput(clsZNTService&) override { return Record(QStringLiteral("update")); }
    bool FinishOutput(clsZNTService&) override { return Record(QStringLiteral("finish")); }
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

    bool SendString(clsZNTService&, const QString& strString) override {
        return Record(QStringLiteral("send ") + Visible(strString));
    }
    void SetTravelFlagActivated(clsZNTService&) override { Record(QStringLiteral("travel on")); }
    void SetTravelFlagCleared(clsZNTService&) override { Record(QStringLiteral("travel off")); }
    void SendScriptCommand(const QString& ScriptType, const QString& scriptCommand) override {
        Record(QStringLiteral("script ") + ScriptType + QLatin1Char(' ') + Visible(scriptCommand));
    }

private:
    bool Record(const QString& member) {
        if (Journal)
            Journal->append(Name + QLatin1Char(' ') + member);
        if (OnCall)
            OnCall(*this, member);
        if (!FailIn.isEmpty() && member.startsWith(FailIn))
            throw std::runtime_error("fake output failure");
        return true;
    }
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
