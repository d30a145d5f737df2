#pragma once

#include "TextFieldModifier.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <memory>
#include <optional>

// One field rule of the generic-text reader: where in a line of a now-playing
// text file an item field stands (a line, an HTML table cell, a character
// position, a prefix and a suffix), how long it is at most, which texts become
// blanks and how its letter case is corrected. Every text search ignores
// letter case. Positions count from 1.
class cTextField {
public:
    // 0 means "not set" for each of these.
    qint32 Start = 0;
    qint32 Length = 0;
    qint32 LineNumber = 0;
    qint32 HTMLCellNumber = 0;
    // 1 capitals, 2 lower case, 3 proper case, anything else unchanged.
    qint32 CorrectCase = 0;

    // Prefix and suffix as written in the settings, "{hh}" escape codes
    // included; setting one also sets its decoded form.
    QString RawPrefix() const { return m_marks.RawPrefix(); }
    void SetRawPrefix(const QString& strNewvalue) { m_marks.SetRawPrefix(strNewvalue); }
    QString RawSuffix() const { return m_marks.RawSuffix(); }
    void SetRawSuffix(const QString& strNewvalue) { m_marks.SetRawSuffix(strNewvalue); }
    QString Prefix() const { return m_marks.Prefix(); }
    QString Suffix() const { return m_marks.Suffix(); }

    // Where the last GetField found its field; 0 before a field is found.
    qint32 LastStartPosition() const;
    qint32 LastEndPosition() const;

    // The field cut from Source, or Default when any piece of the rule is
    // missing from it or the cut leaves nothing. A rule with only a length
    // or a suffix cuts nothing. The result is not trimmed.
    QString GetField(const QString& Source, const QString& Default);
    // True when a prefix or suffix is set or any of Start, Length,
    // LineNumber, HTMLCellNumber is 1 or more.
    bool HasSettings() const;

    // Reads the rule's keys "<IniValuePrefix>.LineNumber" and the like from
    // the INI file; a key that gives nothing leaves its setting as it is.
    // Does nothing when an argument is empty.
    void ReadFromConfigFile(const QString& ConfigFileName, const QString& INISection,
                            const QString& IniValuePrefix);
    // Writes the settings that are set and deletes the keys of the others.
    void WriteToConfigFile(const QString& ConfigFileName, const QString& INISection,
                           const QString& IniValuePrefix) const;

private:
    QString cutField(const QString& Source);
    QString finishField(QString text) const;

    // The prefix and suffix, read and written under the same keys as a
    // modifier's.
    cTextFieldModifier m_marks;
    // The ".ReplaceWithSpaces" entries as written; absent until read.
    std::optional<QStringList> m_replaceWithSpaces;
    qint64 m_lastStart = 0;
    qint64 m_lastEnd = 0;
};

// The six rules of the generic-text reader, one per item field. They exist
// from the main window's start-up (CreateFieldRules, then
// LoadGenericTextFieldSettings) to its closing (ReleaseFieldRules); a rule
// that does not exist counts as one without settings.
extern std::unique_ptr<cTextField> ItemTitleRule;
extern std::unique_ptr<cTextField> ItemArtistRule;
extern std::unique_ptr<cTextField> ItemTypeRule;
extern std::unique_ptr<cTextField> ItemStatusRule;
extern std::unique_ptr<cTextField> ItemHDReferenceRule;
extern std::unique_ptr<cTextField> ItemLengthRule;

// Six new, empty rules in the order above, replacing any held before.
void CreateFieldRules();
void ReleaseFieldRules();

// The field-rule settings file, "Generic.ini" in the installation root.
QString GenericIniPath();
// Loads each existing rule from section "ZNTSource" of GenericIniPath(),
// under the key prefixes "ItemTitle", "ItemArtist", "ItemType",
// "ItemStatus", "ItemHDReference" and "ItemLength".
void LoadGenericTextFieldSettings();
