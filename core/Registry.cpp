/*
 * Reads and writes settings through the shared settings store, and checks at start-up that the
 * store and the SQLite engine can be used. String reads all pass through QueryRegistryStringValue,
 * which decodes Cp1252 bytes and tells a missing value from an empty one. The save routines store
 * nothing for a default, so a reader must pass the same default as the writer to get the value
 * back. CheckDatabaseEngines runs the store check, then finds the engine's version and applies the
 * version rule to it.
 */
#include "core/Registry.h"

#include "core/AppInfo.h"
#include "core/ProgramLog.h"
#include "platform/Cp1252.h"
#include "platform/Prompter.h"

#include <QDir>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVersionNumber>
#include <QtEndian>

namespace {

SettingsStore& Store() {
    return SettingsStore::instance();
}

// Where the database check's messages point; settings so that a site can
// name its own support pages.
const QString kZntKey = QStringLiteral("Software\\Tolvane\\ZNT");

// An empty setting also gives the fallback, so the messages always name an address.
QString Address(const QString& valueName, const QString& fallback) {
    return GetRegistryStringOrDefault(HKEY_LOCAL_MACHINE, kZntKey, valueName, fallback);
}

// The version of the SQLite engine, asked of a private in-memory database;
// empty when the driver is missing.
QString SqliteVersion() {
    const QString name = QStringLiteral("znt-engine-check");
    QString version;
    {
        // The inner block destroys the query and the database handle before removeDatabase runs;
        // Qt requires that no handle still uses the connection then.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(QStringLiteral(":memory:"));
        if (db.open()) {
            QSqlQuery query(db);
            if (query.exec(QStringLiteral("SELECT sqlite_version()")) && query.next())
                version = query.value(0).toString();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return version;
}

} // namespace

qint32 QueryRegistryStringValue(qint32 root, const QString& key, const QString& valueName,
                                QString& text) {
    const std::optional<SettingsValue> value = Store().readValue(root, key, valueName);
    // The caller's text stays untouched here, so the code has to be tested before the text is
    // used.
    if (!value)
        return 2;
    // A value of another type counts as found, so GetRegistryString gives an empty text for it and
    // not the default.
    if (value->type == SettingsValueType::String)
        text = StripNulls(Cp1252::decode(value->data), false);
    else
        text.clear();
    return 0;
}

QString GetRegistryString(qint32 root, const QString& key, const QString& valueName,
                          const QString& defaultValue) {
    QString text;
    if (QueryRegistryStringValue(root, key, valueName, text) != 0)
        return defaultValue;
    return text;
}

QString GetRegistryStringOrDefault(qint32 root, const QString& key, const QString& valueName,
                                   const QString& defaultValue) {
    // The empty default makes a missing value and an empty one look the same, so one test covers
    // both.
    const QString text = GetRegistryString(root, key, valueName, QString());
    return text.isEmpty() ? defaultValue : text;
}

qint32 GetRegistryLong(qint32 root, const QString& key, const QString& valueName,
                       qint32 defaultValue) {
    const std::optional<SettingsValue> value = Store().readValue(root, key, valueName);
    // Data longer than four bytes gives the default, but a value that exists with no data gives 0.
    if (!value || value->data.size() > 4)
        return defaultValue;
    // Whatever the type, up to four bytes read as a little-endian number.
    uchar bytes[4] = {0, 0, 0, 0};
    // Bytes that are not there stay 0: the two bytes 2C 01 (hex) give 300, and a single FF gives
    // 255, not -1.
    for (int i = 0; i < value->data.size(); ++i)
        bytes[i] = static_cast<uchar>(value->data.at(i));
    return qFromLittleEndian<qint32>(bytes);
}

void SaveRegistryString(qint32 root, const QString& key, const QString& valueName,
                        const QString& value, const QString& defaultValue) {
    if (value != defaultValue) {
        Store().writeString(root, key, valueName, value);
        return;
    }
    // Reached only for a value equal to its default; a missing key has nothing to delete.
    if (RegistryKeyExists(root, key))
        Store().deleteValue(root, key, valueName);
}

void SaveRegistryLong(qint32 root, const QString& key, const QString& valueName, qint32 value,
                      qint32 defaultValue) {
    if (value != defaultValue) {
        Store().writeDWord(root, key, valueName, value);
        return;
    }
    if (RegistryKeyExists(root, key))
        Store().deleteValue(root, key, valueName);
}

void DeleteRegistryKey(qint32 root, const QString& key) {
    Store().deleteKeyTree(root, key);
}

void DeleteRegistryValue(qint32 root, const QString& key, const QString& valueName) {
    Store().deleteValue(root, key, valueName);
}

bool RegistryKeyExists(qint32 root, const QString& key) {
    return Store().keyExists(root, key);
}

QString StripNulls(const QString& text, bool fromEnd) {
    // For "a", NUL, "b", NUL the first NUL leaves "a", while the last one leaves "a", NUL, "b".
    const qsizetype at = fromEnd ? text.lastIndexOf(QChar(0)) : text.indexOf(QChar(0));
    return at < 0 ? text : text.left(at);
}

int CompareVersionText(const QString& a, const QString& b) {
    // Parsing stops at the first part that is not a number, so a text without a leading number
    // becomes an empty version, which compares below 2.5.
    return QVersionNumber::compare(QVersionNumber::fromString(a.trimmed()),
                                   QVersionNumber::fromString(b.trimmed()));
}

bool CheckDatabaseEngineVersion(bool showMessages, const QString& versionText) {
    Prompter& prompter = Prompter::current();
    // A blank version means that no engine was found and gets a message of its own; a version that
    // is merely too old falls through to the second one.
    if (versionText.trimmed().isEmpty()) {
        if (showMessages) {
            prompter.message(
                QStringLiteral("You must have the Tolvane and Microsoft Database Engines installed "
                               "to use this product.\n\nYou can download a combined update utility "
                               "from the Utilities section of the Tolvane Updates website at ") +
                    Address(QStringLiteral("SupportWebSite"),
                            QStringLiteral("https://support.tolvane.example/")),
                PromptIcon::Critical, PromptButtons::Ok, AppInfo::Title);
        }
        return false;
    }
    // Version 3.40.1 passes on its first part alone, 2.5 just passes, and 2.4 fails.
    if (CompareVersionText(versionText, QStringLiteral("2.5")) >= 0)
        return true;
    // Too old. The download page is named in the message, never opened unasked.
    if (showMessages) {
        prompter.message(
            QStringLiteral("You need to download and install the latest versions of Microsoft MDAC "
                           "and Jet 4.0.\n\nYou can obtain these by visiting:\n\n   ") +
                Address(QStringLiteral("DriversDownloadPage"),
                        QStringLiteral("https://support.tolvane.example/downloads/")) +
                QStringLiteral("\nor\n   ") +
                Address(QStringLiteral("DataAccessDownloadPage"),
                        QStringLiteral("https://support.tolvane.example/data-access/")),
            PromptIcon::Critical, PromptButtons::Ok, AppInfo::Title);
    }
    return false;
}

bool CheckSettingsStore(bool showMessages) {
    const SettingsStore& store = Store();
    if (store.isOpen())
        return true;
    // The store may have no error text to give; the message then still names a cause.
    const QString cause =
        store.openError().isEmpty() ? QStringLiteral("it cannot be opened") : store.openError();
    const QString problem = QStringLiteral("The settings database %1 cannot be used: %2.")
                                .arg(QDir::toNativeSeparators(store.path()), cause);
    // Logged whatever the log level: without its settings the program ends.
    AppendToTextFile(LogFilePath(), true, problem);
    if (showMessages) {
        Prompter::current().message(
            problem + QStringLiteral("\n\nThe file has been left as it is. Repair or replace it, "
                                     "or move it away to start with new settings."),
            PromptIcon::Critical, PromptButtons::Ok, AppInfo::Title);
    }
    return false;
}

bool CheckDatabaseEngines(bool showMessages, QString& version) {
    // Ends here so that a store that failed to open does not bring up a second box about the
    // engine.
    if (!CheckSettingsStore(showMessages)) {
        version.clear();
        return false;
    }
    // The engine that stands in here is SQLite behind the settings store.
    const QString found = Store().isOpen() ? SqliteVersion() : QString();
    const bool ok = CheckDatabaseEngineVersion(showMessages, found);
    // A version that is too old is not handed back: the caller gets a version text only together
    // with true.
    version = ok ? found : QString();
    return ok;
}
