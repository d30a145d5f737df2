#pragma once

#include <QSerialPort>
#include <QString>

#include <optional>

// The line settings of a serial port as one text, "baud,parity,data,stop":
// "9600,n,8,1". Parity is one letter (n none, e even, o odd, m mark, s space,
// either case); data bits 5 to 8; stop bits 1, 1.5 or 2. Blanks around the
// fields are allowed; anything else makes the text invalid.
struct SerialLineSettings {
    qint32 baudRate = 9600;
    QSerialPort::Parity parity = QSerialPort::NoParity;
    QSerialPort::DataBits dataBits = QSerialPort::Data8;
    QSerialPort::StopBits stopBits = QSerialPort::OneStop;

    // The settings of `text`, or nothing when it is not a valid settings text.
    static std::optional<SerialLineSettings> parse(const QString& text);

    bool operator==(const SerialLineSettings&) const = default;
};
