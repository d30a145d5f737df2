/*
 * Hands the window's grids and service to the grid functions, and passes control events on to the
 * output with the same number. The service's update signals arrive in ColourOutputRow, which
 * colours the type cell and then refreshes the status; it and the upload progress do nothing while
 * the window is minimised.
 */
#include "service/ServiceWindowCore.h"

#include "service/ItemsGrid.h"
#include "service/OutputsGrid.h"

// What the window shows of its service: the items grid, the outputs grid
// and its colouring while update runs pass over the outputs; and the relays
// of the serial and DAB control events.

void ServiceWindowCore::UpdateItemsList() {
    // The returned row is kept because the window scrolls to it and selects it when the service
    // opens.
    m_currentItemRow = FillItemsGrid(grdItemInfo, *m_service);
}

void ServiceWindowCore::UpdateOutputList() {
    OutputsGrid::Rebuild(grdOutputs, *m_service);
}

void ServiceWindowCore::UpdateGridItemStatus(qint32 OutputType, qint16 OutputNumber,
                                             bool ForceColour, qint32 lngColour) {
    OutputsGrid::RefreshStatus(grdOutputs, *m_service, OutputType, OutputNumber, ForceColour,
                               lngColour);
}

void ServiceWindowCore::UpdateFTPProgress(qint16 OutputNumber, double progress) {
    if (Minimised())
        return;
    OutputsGrid::ShowUploadProgress(grdOutputs, *m_service, OutputNumber, progress);
    UpdateGridItemStatus(OutputTypeWeb, OutputNumber, false, 0);
}

void ServiceWindowCore::ColourOutputRow(qint32 outputType, qint16 outputNumber, qint32 colour) {
    if (Minimised())
        return;
    // Row 0 means the output has no row; the test keeps the header from being coloured.
    if (const int row = OutputsGrid::RowOf(grdOutputs, outputType, outputNumber))
        OutputsGrid::SetBackgroundKeepingSelection(grdOutputs, row, 2, colour);
    UpdateGridItemStatus(outputType, outputNumber, false, 0);
}

// An index past the last serial output is dropped here, before it is narrowed to 16 bits.
void ServiceWindowCore::RelaySerialEvent(int index) {
    if (!m_loaded || index > m_service->OutputCount(OutputTypeSerial))
        return;
    const OutputPtr output = m_service->SerialOutput(qint16(index));
    if (output && MemberCalls.commControl_OnComm)
        MemberCalls.commControl_OnComm(*output);
}

// Only event 1 leads to a login, but every event refreshes the status, after the login call so
// that its effect can show.
void ServiceWindowCore::RelayDabEvent(int index, int eventNumber) {
    if (eventNumber == 1 && m_loaded) {
        const OutputPtr output = m_service->DABOutput(qint16(index));
        if (output && MemberCalls.LoginToLumacast)
            MemberCalls.LoginToLumacast(*output);
    }
    UpdateGridItemStatus(OutputTypeDAB, qint16(index), false, 0);
}
