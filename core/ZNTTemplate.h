#pragma once

#include "core/ZNTOutput.h"

#include <QPointer>
#include <QString>

// The skeleton of an output class: the member set with the least behaviour
// that still keeps its settings. New output kinds start from it; no list of a
// service holds one.
class clsZNTTemplate : public ZNTOutput {
public:
    // The format text used when none is stored.
    static const QString DefaultSimpleTextFormat;

    QString SimpleTextFormat;

    bool StartOutput(QObject* NewControlObject) override;
    bool StopOutput() override;
    QCoro::Task<bool> PrepareOutput(clsZNTService& ParentService) override;
    QCoro::Task<bool> UpdateOutput(clsZNTService& ParentService) override;
    QCoro::Task<bool> FinishOutput(clsZNTService& ParentService) override;
    void StoreOutputInformation(qint16 ServiceNumber, qint16 OutputNumber) override;
    void GetOutputInformation(qint16 ServiceNumber, qint16 OutputNumber) override;
    qint32 Status() override { return m_status; }
    void SetStatus(qint32 vNewValue) override { m_status = vNewValue; }
    QString GetShortTypeDescription() override;
    QString GetStatusString(qint32& StatusColor) override;
    QString GetInformationString() override;

    // The control lent by StartOutput, until StopOutput (or until it dies).
    QObject* Control() const { return m_control; }

private:
    QPointer<QObject> m_control;
    qint32 m_status = 0;
};
