#pragma once

#include <QString>

// Numbers of the serial-port control's communication events (CommEvent) and
// the texts the serial output logs for the error events.
namespace SerialCommEvents {

enum Code : int {
    // Events.
    Send = 1, // not raised: the control has no send threshold
    Receive = 2,
    CtsChange = 3, // the modem-line changes 3 to 6 are not raised
    DsrChange = 4,
    CarrierDetectChange = 5,
    Ring = 6,
    EndOfFile = 7,
    // Errors.
    Break = 1001,      // line errors 1001 to 1009 are not raised: the serial
    CtsTimeout = 1002, // layer underneath does not report them
    DsrTimeout = 1003,
    Framing = 1004,
    Overrun = 1006,
    CarrierDetectTimeout = 1007,
    ReceiveOverflow = 1008,
    ReceiveParity = 1009,
    TransmitFull = 1010, // Output refused: the output buffer is full
    Dcb = 1011,
    // Our own: the device went away or failed to read or write; the control
    // has closed the port (PortOpen reads false).
    PortLost = 1100,
};

// The text of an error event: "Break Received" ... "Error retrieving DCB";
// every other number, our own PortLost among them, gives
// "Unknown error or event".
QString errorText(int code);

} // namespace SerialCommEvents
