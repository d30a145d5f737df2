/*
 * Implements an output kind that sends nothing: the update steps end at once, and the one setting,
 * a format text, is kept in the registry. StoreOutputInformation and GetOutputInformation build
 * the same key and value name from the two numbers, so a stored text is found again. The status
 * becomes OK when the settings are read or an update runs.
 */
#include "core/ZNTTemplate.h"

#include "core/OutputStatusText.h"
#include "core/OutputTypes.h"
#include "core/Registry.h"

namespace {

// Service 2 gives a key ending in "Service2\Template"; output 3 of that service then uses the
// value "SimpleTextFormat3" in it.
QString TemplateKey(qint16 serviceNumber) {
    return QStringLiteral("Software\\Tolvane\\ZNT\\Service%1\\Template").arg(serviceNumber);
}

QString FormatValueName(qint16 outputNumber) {
    return QStringLiteral("SimpleTextFormat%1").arg(outputNumber);
}

} // namespace

const QString clsZNTTemplate::DefaultSimpleTextFormat = QStringLiteral(
    "[(<ZNT_NOW_ITEMTYPE>=Song)<ZNT_NOW_ITEMNAME> by <ZNT_NOW_ARTISTS>...<ZNT_NOW_NOTES>]"
    "[(<ZNT_NOW_ITEMTYPE>!=Song)<ZNT_NOW_ITEMNAME>]"
    "[(<ZNT_COMING_ARTISTS>!=)(Coming soon, <ZNT_COMING_ARTISTS>)]");

bool clsZNTTemplate::StartOutput(QObject* NewControlObject) {
    m_control = NewControlObject;
    return true;
}

bool clsZNTTemplate::StopOutput() {
    m_control.clear();
    return true;
}

QCoro::Task<bool> clsZNTTemplate::PrepareOutput(clsZNTService&) {
    co_return false;
}

QCoro::Task<bool> clsZNTTemplate::UpdateOutput(clsZNTService&) {
    // No control is checked here, so this replaces whatever SetStatus put in before.
    m_status = OutputStatusOK;
    co_return false;
}

QCoro::Task<bool> clsZNTTemplate::FinishOutput(clsZNTService&) {
    co_return false;
}

void clsZNTTemplate::StoreOutputInformation(qint16 ServiceNumber, qint16 OutputNumber) {
    SaveRegistryString(HKEY_LOCAL_MACHINE, TemplateKey(ServiceNumber),
                       FormatValueName(OutputNumber), SimpleTextFormat, QString());
}

void clsZNTTemplate::GetOutputInformation(qint16 ServiceNumber, qint16 OutputNumber) {
    SimpleTextFormat =
        GetRegistryStringOrDefault(HKEY_LOCAL_MACHINE, TemplateKey(ServiceNumber),
                                   FormatValueName(OutputNumber), DefaultSimpleTextFormat);
    m_status = OutputStatusOK;
}

QString clsZNTTemplate::GetShortTypeDescription() {
    return QStringLiteral("Template");
}

QString clsZNTTemplate::GetStatusString(qint32& StatusColor) {
    // Gives the caller a defined colour before the same variable is handed on to OutputStatusWord.
    StatusColor = StatusColorWindow;
    return OutputStatusWord(StatusColumn::Standard, Status(), StatusColor);
}

QString clsZNTTemplate::GetInformationString() {
    return QString();
}
