#include "platform/serial/SerialLineSettings.h"

#include <QStringList>

namespace {

// Highest rate we pass on; the driver may still refuse a rate below it.
constexpr qint32 kMaxBaudRate = 4000000;

std::optional<qint32> parseBaudRate(const QString& field) {
    bool ok = false;
    const int rate = field.toInt(&ok);
    if (!ok || rate <= 0 || rate > kMaxBaudRate)
        return std::nullopt;
    return rate;
}

std::optional<QSerialPort::Parity> parseParity(const QString& field) {
    if (field.size() != 1)
        return std::nullopt;
    switch (field.at(0).toLower().unicode()) {
    case 'n':
        return QSerialPort::NoParity;
    case 'e':
        return QSerialPort::EvenParity;
    case 'o':
        return QSerialPort::OddParity;
    case 'm':
        return QSerialPort::MarkParity;
    case 's':
        return QSerialPort::SpaceParity;
    default:
        return std::nullopt;
    }
}

std::optional<QSerialPort::DataBits> parseDataBits(const QString& field) {
    if (field == QLatin1String("5"))
        return QSerialPort::Data5;
    if (field == QLatin1String("6"))
        return QSerialPort::Data6;
    if (field == QLatin1String("7"))
        return QSerialPort::Data7;
    if (field == QLatin1String("8"))
        return QSerialPort::Data8;
    return std::nullopt;
}

std::optional<QSerialPort::StopBits> parseStopBits(const QString& field) {
    if (field == QLatin1String("1"))
        return QSerialPort::OneStop;
    if (field == QLatin1String("1.5"))
        return QSerialPort::OneAndHalfStop;
    if (field == QLatin1String("2"))
        return QSerialPort::TwoStop;
    return std::nullopt;
}

} // namespace

std::optional<SerialLineSettings> SerialLineSettings::parse(const QString& text) {
    QStringList fields = text.split(QLatin1Char(','));
    if (fields.size() != 4)
        return std::nullopt;
    for (QString& field : fields)
        field = field.trimmed();

    const auto baudRate = parseBaudRate(fields.at(0));
    const auto parity = parseParity(fields.at(1));
    const auto dataBits = parseDataBits(fields.at(2));
    const auto stopBits = parseStopBits(fields.at(3));
    if (!baudRate || !parity || !dataBits || !stopBits)
        return std::nullopt;
    return SerialLineSettings{*baudRate, *parity, *dataBits, *stopBits};
}
