#pragma once

#include "platform/SettingsStore.h"

#include <QString>

// Settings routines over the settings store. Reads never fail towards the
// caller (they give the default); writes and deletes report nothing.

QString GetRegistryString(qint32 root, const QString& key, const QString& valueName,
                          const QString& defaultValue);
// As GetRegistryString, but an empty text also gives the default.
QString GetRegistryStringOrDefault(qint32 root, const QString& key, const QString& valueName,
                                   const QString& defaultValue);
qint32 GetRegistryLong(qint32 root, const QString& key, const QString& valueName,
                       qint32 defaultValue);

// Set-or-delete-if-default: a value equal to its default is deleted.
void SaveRegistryString(qint32 root, const QString& key, const QString& valueName,
                        const QString& value, const QString& defaultValue);
void SaveRegistryLong(qint32 root, const QString& key, const QString& valueName, qint32 value,
                      qint32 defaultValue);

void DeleteRegistryKey(qint32 root, const QString& key);
void DeleteRegistryValue(qint32 root, const QString& key, const QString& valueName);
bool RegistryKeyExists(qint32 root, const QString& key);

// Reads one string value; 0 on success, else an error code (2: no such key
// or value). A value of another type gives the empty text and 0.
qint32 QueryRegistryStringValue(qint32 root, const QString& key, const QString& valueName,
                                QString& text);
// The text up to its first NUL (its last one with fromEnd); the whole text
// when it holds none.
QString StripNulls(const QString& text, bool fromEnd);

// Start-up check of the database engine behind the settings store. True when
// it is present in a sufficient version; version receives its version text
// (empty on failure). Shows the failure messages when asked.
bool CheckDatabaseEngines(bool showMessages, QString& version);
// Start-up check that the settings database could be opened. When it could
// not, says why and where in a box (when asked) and in the program log, and
// returns false; the file is left as it is.
bool CheckSettingsStore(bool showMessages);
// The check's rule on a version text, apart from how the version is found.
bool CheckDatabaseEngineVersion(bool showMessages, const QString& versionText);
// Compares two dotted version texts part by part (2.10 is above 2.5).
int CompareVersionText(const QString& a, const QString& b);
