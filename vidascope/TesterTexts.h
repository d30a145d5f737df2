#pragma once

#include <QString>
#include <QStringList>

struct OSVersionInfo;

// The texts the tester window shows, apart from the window itself.
namespace TesterTexts {

inline constexpr int ScriptLogLimit = 10000;

QString Caption();
// Opened at start when neither the command line nor the history gives a URL:
// a test stream's playlist on a local web server.
QString DefaultTestUrl();

// "Go" is possible exactly when the URL, trimmed, is not empty.
bool CanGo(const QString& url);
// The command line as one text, the program's name left out; empty when no
// argument was given.
QString CommandLineUrl(const QStringList& arguments);

// "Using <n> Codecs: " and CR LF, then each description followed by CR LF.
QString StreamInfo(const QStringList& codecDescriptions);
// The script log after one more command: a log above the limit first loses
// its first 9999 characters, then CR LF, the type, a blank and the parameter
// are appended.
QString AppendScriptCommand(const QString& log, const QString& type, const QString& parameter);

// The About window's platform label: platforms named up to "Windows XP/.NET",
// anything else keeps "Platform"; a service-pack text ending in a NUL after
// at least one character is added in parentheses.
QString PlatformLabel(const OSVersionInfo& version);

} // namespace TesterTexts
