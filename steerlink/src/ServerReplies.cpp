/*
 * Builds the multi-line texts that answer HELP, STATUS? and LIST. The help and status builders
 * join their lines into one string, which signal handlers can alter before it is sent; the list
 * builder returns separate lines without terminators, since the sender adds one to each. Nothing
 * is kept between calls.
 */
#include "ServerReplies.h"

#include <QStringList>

namespace steerlink {
namespace {

// "-", three blanks, the command padded to 21 characters, ":", three blanks
// and the description.
QString commandLine(const char* command, const char* description) {
    // leftJustified pads but does not cut, so a command over 21 characters would push its colon
    // out of line; NET_CONTROL_LOGOFF has 18 and gets three blanks.
    return QStringLiteral("-   ") + QString::fromLatin1(command).leftJustified(21) +
           QStringLiteral(":   ") + QString::fromLatin1(description);
}

// A description's second line, under the first.
QString continuationLine(const char* text) {
    // 1 + 28 = 29 characters, the same as 4 + 21 + 4 in commandLine, so both descriptions start in
    // one column.
    return QStringLiteral("-") + QString(28, QChar(32)) + QString::fromLatin1(text);
}

// The last line gets a terminator too, and sendToConnection adds its own, so a joined reply closes
// with two.
QString joinLines(const QStringList& lines, const QString& terminator) {
    QString text;
    for (const QString& line : lines)
        text += line + terminator;
    return text;
}

} // namespace

QString buildHelpText(const QString& terminator) {
    const QStringList lines = {
        QStringLiteral("-"),
        QStringLiteral("-Commands:"),
        commandLine("HELP", "Displays this help message"),
        commandLine("LIST", "Displays a test message"),
        commandLine("SERVICE_NAME?", "Displays the service name of VLX "),
        commandLine("STATUS?", "Displays the current status of and "),
        continuationLine("details of other connections"),
        commandLine("VERSION?", "Displays the current version number "),
        QStringLiteral("-"),
        QStringLiteral("-Network Control Commands:"),
        commandLine("NET_CONTROL?", "Shows the name of the current Controller "),
        commandLine("NET_CONTROL_LOGON", "Request to make yourself the Controller "),
        commandLine("NET_CONTROL_LOGOFF", "Request to release yourself as Controller "),
    };
    return joinLines(lines, terminator);
}

QString buildStatusText(const QString& controllerAddress, const QString& controllerName,
                        const QString& terminator) {
    QStringList lines = {QStringLiteral("-")};
    // The address decides, as in Controller::exists: a controller that logged on without a name is
    // still shown, just without the name line.
    if (controllerAddress.isEmpty()) {
        lines << QStringLiteral("-No Current Controller");
    } else {
        lines << QStringLiteral("-Current Controller    :") + controllerAddress;
        if (!controllerName.isEmpty())
            lines << QStringLiteral("-                      :") + controllerName;
    }
    lines << QStringLiteral("-");
    return joinLines(lines, terminator);
}

QStringList buildListReply(const QString& argument) {
    // The comparison is case-sensitive and relies on the caller's upper-casing; an empty argument
    // gets the hint too.
    if (argument != QLatin1String("GAMES"))
        return {QStringLiteral("-Currently the only option is to LIST GAMES")};
    return {QStringLiteral("-"),
            QStringLiteral("-Chess"),
            QStringLiteral("-Draughts"),
            QStringLiteral("-Backgammon"),
            QStringLiteral("-Tic-Tac-Toe"),
            QStringLiteral("-Global Thermonuclear war"),
            QStringLiteral("-")};
}

} // namespace steerlink
