/*
 * Builds the tester's texts from plain values and keeps nothing between calls. The script log
 * therefore belongs to the caller, who passes in the old text and has to keep the returned one.
 */
#include "vidascope/TesterTexts.h"

#include "core/FileHelpers.h"

namespace TesterTexts {

namespace {

const QString kLineBreak = QStringLiteral("\r\n");

QString NamedPlatform(const OSVersionInfo& version) {
    const int major = version.MajorVersion;
    const int minor = version.MinorVersion;
    if (version.PlatformId == OSPlatformWindows9x) {
        // The major version plays no part on this platform; the minor number alone picks the name.
        if (minor == 0)
            return QStringLiteral("Windows 95");
        if (minor == 10)
            return QStringLiteral("Windows 98");
    } else if (version.PlatformId == OSPlatformWindowsNT) {
        // Major versions other than 3, 4 and 5 fall through to the general label at the end.
        if (major == 3)
            return QStringLiteral("Windows NT v3.") + QString::number(minor);
        if (major == 4)
            return QStringLiteral("Windows NT v") + QString::number(major);
        if (major == 5)
            return minor == 0 ? QStringLiteral("Windows 2000") : QStringLiteral("Windows XP/.NET");
    }
    return QStringLiteral("Platform");
}

} // namespace

QString Caption() {
    return QStringLiteral("Tolvane Windows Media Player Tester + Script Viewer");
}

QString DefaultTestUrl() {
    return QStringLiteral("http://localhost/vidascope/teststream.m3u");
}

bool CanGo(const QString& url) {
    return !url.trimmed().isEmpty();
}

QString CommandLineUrl(const QStringList& arguments) {
    return arguments.mid(1).join(QLatin1Char(' '));
}

QString StreamInfo(const QStringList& codecDescriptions) {
    QString text = QStringLiteral("Using ") + QString::number(codecDescriptions.size()) +
                   QStringLiteral(" Codecs: ") + kLineBreak;
    for (const QString& description : codecDescriptions)
        text += description + kLineBreak;
    return text;
}

QString AppendScriptCommand(const QString& log, const QString& type, const QString& parameter) {
    QString text = log;
    // The cut comes before the new record is added, so the result can be longer than the limit
    // until the next call. What stays starts at position ScriptLogLimit - 1: a log one character
    // too long keeps its last two.
    if (text.size() > ScriptLogLimit)
        text = text.mid(ScriptLogLimit - 1);
    return text + kLineBreak + type + QLatin1Char(' ') + parameter;
}

QString PlatformLabel(const OSVersionInfo& version) {
    QString label = NamedPlatform(version);
    const qsizetype nul = version.ServicePack.indexOf(QChar(0));
    // The search gives -1 without a NUL and 0 for a leading one; in both cases no brackets are
    // added.
    if (nul > 0)
        label += QStringLiteral(" (") + version.ServicePack.left(nul) + QLatin1Char(')');
    return label;
}

} // namespace TesterTexts
