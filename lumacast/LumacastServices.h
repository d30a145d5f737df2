#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <optional>

class IniFile;
class Prompter;

// Lumacast's services.ini: the port the DAB server listens on and the
// services clients may log on to. It lives in the installation root.
namespace LumacastServices {

struct ServiceEntry {
    QString name;
    QString password;
    QString defaultText;
};

struct Settings {
    bool ok = false;
    int port = 0;
    QList<ServiceEntry> services;
};

// The services.ini of this installation.
QString defaultPath();

// Asks for a password with the typed characters masked; nullopt when
// cancelled.
using AskPassword = std::function<std::optional<QString>(const QString& prompt)>;

// Reads the port and the services. A missing port asks for one, a missing
// service count asks for the first service (the answers are written back);
// a cancelled, empty or unusable answer gives ok = false.
// The password question goes to askPassword when given, else to the
// prompter. The file is made readable by its owner only, and every write
// keeps it so.
Settings load(IniFile& ini, Prompter& prompter, const AskPassword& askPassword = {});

// Passwords are kept in a reversible protected form; a stored value that is
// not in that form is the password itself.
QString protectPassword(const QString& password);
QString revealPassword(const QString& stored);

} // namespace LumacastServices
