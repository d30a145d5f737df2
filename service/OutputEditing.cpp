#include "service/ServiceWindowCore.h"

#include "core/AppInfo.h"
#include "core/LeadingNumber.h"
#include "platform/Prompter.h"
#include "service/OutputDialogs.h"

#include <QPointer>

#include <typeinfo>

// Adding, editing and deleting outputs through the output dialogs. Output n
// of a kind always runs on element n of its kind's control array (file and
// web outputs on the window's rich-text box).
//
// A change takes effect when the user makes it, also in the middle of a
// send: the output it stops ends its send on what it owns, and the run in
// progress calls no output that has left the list. The service's sends and
// the other windows go on while a dialog is open, so after a dialog the
// window looks again for what it changes.

namespace {

bool IsEditableKind(qint32 kind) {
    return kind == OutputTypeDAB || kind == OutputTypeEncoder || kind == OutputTypeFile ||
           kind == OutputTypeSerial || kind == OutputTypeHTTP || kind == OutputTypeWeb;
}

bool SameClass(const OutputPtr& a, const OutputPtr& b) {
    if (!a || !b)
        return false;
    const ZNTOutput& first = *a;
    const ZNTOutput& second = *b;
    return typeid(first) == typeid(second);
}

qint32 AddOfKind(clsZNTService& service, qint32 kind, const OutputPtr& output) {
    switch (kind) {
    case OutputTypeDAB:
        return service.AddDABOutput(output);
    case OutputTypeEncoder:
        return service.AddEncoderOutput(output);
    case OutputTypeFile:
        return service.AddFileOutput(output);
    case OutputTypeSerial:
        return service.AddSerialOutput(output);
    case OutputTypeHTTP:
        return service.AddHTTPOutput(output);
    default:
        return service.AddWebOutput(output);
    }
}

void SetOfKind(clsZNTService& service, qint32 kind, qint16 number, const OutputPtr& output) {
    switch (kind) {
    case OutputTypeDAB:
        return service.SetDABOutput(number, output);
    case OutputTypeEncoder:
        return service.SetEncoderOutput(number, output);
    case OutputTypeFile:
        return service.SetFileOutput(number, output);
    case OutputTypeSerial:
        return service.SetSerialOutput(number, output);
    case OutputTypeHTTP:
        return service.SetHTTPOutput(number, output);
    default:
        return service.SetWebOutput(number, output);
    }
}

void RemoveOfKind(clsZNTService& service, qint32 kind, qint16 number) {
    switch (kind) {
    case OutputTypeDAB:
        return service.RemoveDABOutput(number);
    case OutputTypeEncoder:
        return service.RemoveEncoderOutput(number);
    case OutputTypeFile:
        return service.RemoveFileOutput(number);
    case OutputTypeSerial:
        return service.RemoveSerialOutput(number);
    case OutputTypeHTTP:
        return service.RemoveHTTPOutput(number);
    default:
        return service.RemoveWebOutput(number);
    }
}

} // namespace

void ServiceWindowCore::cmdAddOutput_Click() {
    const QPointer<ServiceWindowCore> self(this);
    const qint32 kind = RoundToLong(LeadingNumber(m_dialogs.ChooseOutputType()));
    if (!self || bUnloaded || kind == 0)
        return;
    if (IsEditableKind(kind)) {
        const OutputPtr handedIn(m_factory.Create(kind));
        const OutputPtr result = handedIn ? m_dialogs.RunOutputProperties(kind, handedIn) : nullptr;
        if (!self || bUnloaded)
            return;
        if (SameClass(result, handedIn)) {
            const qint32 n = AddOfKind(*m_service, kind, result);
            if (const OutputPtr added = m_service->Output(kind, n))
                added->StartOutput(ControlFor(kind, n, true));
        }
    }
    StoreService();
    UpdateOutputList();
}

void ServiceWindowCore::EditOutput() {
    const int row = grdOutputs.Row();
    const qint16 number = qint16(grdOutputs.CellNumber(row, 1));
    const qint32 kind = grdOutputs.CellNumber(row, 0);
    const OutputPtr old = IsEditableKind(kind) ? m_service->Output(kind, number) : nullptr;
    if (!old) {
        StoreService();
        return;
    }
    grdOutputs.SetCol(grdOutputs.Cols() - 1);
    grdOutputs.SetColSel(0);

    const QPointer<ServiceWindowCore> self(this);
    const OutputPtr result = m_dialogs.RunOutputProperties(kind, old);
    if (!self || bUnloaded || !SameClass(result, old))
        return;
    // The old output is replaced wherever it stands in its list now; one
    // deleted or replaced while the dialog was open has nothing to replace.
    const qint16 at = qint16(m_service->PositionOf(kind, old.get()));
    if (at == 0)
        return;
    old->StopOutput();
    SetOfKind(*m_service, kind, at, result);
    if (const OutputPtr replaced = m_service->Output(kind, at))
        replaced->StartOutput(ControlFor(kind, at, false));
    UpdateOutputList();
    StoreService();
}

void ServiceWindowCore::DeleteOutput() {
    const int row = grdOutputs.Row();
    // The output the question is about, taken before the question: the
    // grid may change while it is shown.
    const qint32 kind = grdOutputs.CellNumber(row, 0);
    const qint16 number = qint16(grdOutputs.CellNumber(row, 1));
    const OutputPtr removed = IsEditableKind(kind) ? m_service->Output(kind, number) : nullptr;
    const QString question = QStringLiteral("Do you want to delete this ") +
                             grdOutputs.TextMatrix(row, 2) + QStringLiteral(" output?");
    const QPointer<ServiceWindowCore> self(this);
    if (Prompter::current().message(question, PromptIcon::Question, PromptButtons::YesNo,
                                    AppInfo::Title, PromptAnswer::No) != PromptAnswer::Yes)
        return;
    if (!self || bUnloaded)
        return;
    if (const qint32 at = removed ? m_service->PositionOf(kind, removed.get()) : 0) {
        const qint32 oldCount = m_service->OutputCount(kind);
        RemoveOfKind(*m_service, kind, qint16(at));
        removed->StopOutput();
        RestartFrom(kind, at, oldCount);
    }
    SaveSettings();
    UpdateOutputList();
}

// After output `firstNumber` of a kind was deleted, the outputs behind it
// have moved down one number: each is stopped, every element they and the
// deleted one used is closed, and each starts again on the element of its
// new number. What each had yet to be given, the frame cut by the stop
// included, goes out again once it has started.
void ServiceWindowCore::RestartFrom(qint32 outputType, int firstNumber, int oldCount) {
    const int count = m_service->OutputCount(outputType);
    for (int j = firstNumber; j <= count; ++j)
        m_service->KeepOutputWork(outputType, j);
    for (int j = firstNumber; j <= count; ++j) {
        if (const OutputPtr output = m_service->Output(outputType, j))
            output->StopOutput();
    }
    for (int i = firstNumber; i <= oldCount; ++i)
        Controls.CloseElement(outputType, i);
    for (int j = firstNumber; j <= count; ++j) {
        if (const OutputPtr output = m_service->Output(outputType, j))
            output->StartOutput(ControlFor(outputType, j, true));
    }
    m_service->HandOverKeptWork();
}
