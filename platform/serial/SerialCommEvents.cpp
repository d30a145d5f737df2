#include "platform/serial/SerialCommEvents.h"

QString SerialCommEvents::errorText(int code) {
    switch (code) {
    case Break:
        return QStringLiteral("Break Received");
    case CtsTimeout:
        return QStringLiteral("CTS Timeout");
    case DsrTimeout:
        return QStringLiteral("DSR Timeout");
    case Framing:
        return QStringLiteral("Framing Error");
    case Overrun:
        return QStringLiteral("Overrun Error");
    case CarrierDetectTimeout:
        return QStringLiteral("Carrier Detect Timeout");
    case ReceiveOverflow:
        return QStringLiteral("Receive Buffer Overflow");
    case ReceiveParity:
        return QStringLiteral("Parity Error");
    case TransmitFull:
        return QStringLiteral("Transmit Buffer Full");
    case Dcb:
        return QStringLiteral("Error retrieving DCB");
    default:
        return QStringLiteral("Unknown error or event");
    }
}
