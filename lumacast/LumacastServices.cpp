#include "lumacast/LumacastServices.h"

#include "core/FileHelpers.h"
#include "core/LeadingNumber.h"
#include "platform/Cp1252.h"
#include "platform/IniFile.h"
#include "platform/Prompter.h"
#include "platform/TolvaneHome.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace LumacastServices {

namespace {

const QString kGeneral = QStringLiteral("General");
const QString kProtectedPrefix = QStringLiteral("PW:");
constexpr int kTextBufferSize = 256; // texts are read up to 255 characters

QString serviceSection(int number) {
    return QStringLiteral("Service%1").arg(number);
}

// The port from the file, or asked for when missing; 0 when there is none.
int readPort(IniFile& ini, Prompter& prompter) {
    const int stored = ini.readInt(kGeneral, QStringLiteral("ListenPort"), 0);
    if (stored != 0)
        return stored;
    const std::optional<QString> answer = prompter.input(
        QStringLiteral("Enter the TCP Port to listen on"), QString(), QStringLiteral("4000"));
    if (!answer)
        return 0;
    const qint32 port = RoundToLong(LeadingNumber(*answer));
    // A port the server cannot listen on is no answer: storing it would
    // only fail again at every start.
    if (port < 1 || port > 65535)
        return 0;
    ini.writeString(kGeneral, QStringLiteral("ListenPort"), QString::number(port));
    return port;
}

// The first run's questions; false when the login name is not given.
bool askFirstService(IniFile& ini, Prompter& prompter, const AskPassword& askPassword) {
    const std::optional<QString> name =
        prompter.input(QStringLiteral("What is the Login name of this Service?"), QString(),
                       QStringLiteral("Service1"));
    if (!name || name->isEmpty())
        return false;
    const QString passwordPrompt = QStringLiteral("What is the Password of this Service?");
    const QString password = (askPassword ? askPassword(passwordPrompt)
                                          : prompter.input(passwordPrompt, QString(), QString()))
                                 .value_or(QString());
    const QString defaultText =
        prompter
            .input(QStringLiteral("What text do you want to display when there is no message?"),
                   QString(), QStringLiteral("My Station's Tag Line"))
            .value_or(QString());
    // The service and its count in one replacement of the file.
    const QString section = serviceSection(1);
    ini.writeStrings({{section, QStringLiteral("Name"), *name},
                      {section, QStringLiteral("Password"), protectPassword(password)},
                      {section, QStringLiteral("DefaultText"), defaultText},
                      {kGeneral, QStringLiteral("ServiceCount"), QStringLiteral("1")}});
    return true;
}

ServiceEntry readService(const IniFile& ini, int number) {
    const QString section = serviceSection(number);
    ServiceEntry entry;
    entry.name = ini.readString(section, QStringLiteral("Name"), QString(), kTextBufferSize);
    entry.password = revealPassword(
        ini.readString(section, QStringLiteral("Password"), QString(), kTextBufferSize));
    entry.defaultText = ini.readString(section, QStringLiteral("DefaultText"),
                                       QStringLiteral("Default Service Text"), kTextBufferSize);
    return entry;
}

} // namespace

QString defaultPath() {
    return QDir(TolvaneHome::root()).filePath(QStringLiteral("services.ini"));
}

Settings load(IniFile& ini, Prompter& prompter, const AskPassword& askPassword) {
    // The file holds the services' passwords: it is the owner's alone, and
    // one left readable by others (an older copy) is narrowed.
    ini.setOwnerOnly(true);
    if (QFile::exists(ini.path()))
        QFile::setPermissions(ini.path(), QFile::ReadOwner | QFile::WriteOwner);
    Settings settings;
    settings.port = readPort(ini, prompter);
    if (settings.port == 0)
        return settings;
    // The count is a 16-bit number.
    int count = qBound(-32768, ini.readInt(kGeneral, QStringLiteral("ServiceCount"), 0), 32767);
    if (count == 0) {
        if (!askFirstService(ini, prompter, askPassword))
            return settings;
        count = 1;
    }
    for (int number = 1; number <= count; ++number)
        settings.services.append(readService(ini, number));
    settings.ok = true;
    return settings;
}

QString protectPassword(const QString& password) {
    if (password.isEmpty())
        return QString();
    const QByteArray scrambled = Cp1252::encode(ScramblePassword(password, true));
    return kProtectedPrefix + QString::fromLatin1(scrambled.toHex());
}

QString revealPassword(const QString& stored) {
    if (!stored.startsWith(kProtectedPrefix))
        return stored;
    const QString hex = stored.mid(kProtectedPrefix.size());
    static const QRegularExpression kHex(QStringLiteral("^([0-9a-fA-F]{2})+$"));
    if (!kHex.match(hex).hasMatch())
        return stored;
    return ScramblePassword(Cp1252::decode(QByteArray::fromHex(hex.toLatin1())), true);
}

} // namespace LumacastServices
