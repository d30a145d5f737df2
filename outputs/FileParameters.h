#pragma once

#include <QString>
#include <QtGlobal>

#include <memory>
#include <vector>

// One template file of a file or web output: where the template page is read
// from, where the generated page goes, when it is regenerated, what is
// stamped into it, and the run-time state of one update run. The output's
// dialog fills the public fields directly.
class clsFileParameters {
public:
    // Bits of UpdateRulesFlags, one per item-type class.
    enum UpdateRuleBit : qint32 {
        UpdateRuleAdvert = 1,
        UpdateRuleCart = 2,
        UpdateRuleJingle = 4,
        UpdateRuleSong = 8,
        UpdateRuleVoiceCustom = 16,
        UpdateRuleUnknown = 32,
    };

    // Which item the update rules look at (UpdateRulesUsingItem).
    enum RulesItem : qint32 {
        RulesItemCurrent = 0,
        RulesItemNext = 1,
        RulesItemPrevious = 2,
        RulesItemComingSoon = 3,
    };

    // The format text a new template file starts with.
    static QString DefaultSimpleTextFormat();

    QString TempFilename;            // run-time: the page's temporary name in this run
    bool UpdateMe = false;           // run-time: chosen in this run, moved into place at its end
    qint32 UseUpdateRules = 0;       // 0: regenerate in every run
    qint32 UpdateRulesFlags = 0;     // UpdateRuleBit set; 0: only when the item has no type
    qint32 UpdateRulesUsingItem = 0; // RulesItem
    qint32 UseMultipleVersions = 0;  // non-zero: the name carries the server update index
    qint32 RefreshTagSeconds = 0;    // above 0: an HTML page gets a refresh meta tag
    qint32 AddNoCache = 1;           // non-zero: an HTML page gets the no-cache meta tags
    QString SimpleTextFormat = DefaultSimpleTextFormat();
    QString DestinationPath;          // folder part of DestinationFileName, separator included
    QString SourcePath;               // folder part of SourceFileName, separator included
    QString FinalDestinationFileName; // run-time: the page's final name in this run

    // Update-rule properties: always true while UseUpdateRules is 0; else
    // whether the class's bit is set. The setters change nothing while
    // UseUpdateRules is 0, and otherwise set or clear the bit.
    bool UpdateIfAdvert() const { return RuleAnswer(UpdateRuleAdvert); }
    void SetUpdateIfAdvert(bool NewValue) { SetRule(UpdateRuleAdvert, NewValue); }
    bool UpdateIfCart() const { return RuleAnswer(UpdateRuleCart); }
    void SetUpdateIfCart(bool NewValue) { SetRule(UpdateRuleCart, NewValue); }
    bool UpdateIfJingle() const { return RuleAnswer(UpdateRuleJingle); }
    void SetUpdateIfJingle(bool NewValue) { SetRule(UpdateRuleJingle, NewValue); }
    bool UpdateIfSong() const { return RuleAnswer(UpdateRuleSong); }
    void SetUpdateIfSong(bool NewValue) { SetRule(UpdateRuleSong, NewValue); }
    bool UpdateIfVoiceCustom() const { return RuleAnswer(UpdateRuleVoiceCustom); }
    void SetUpdateIfVoiceCustom(bool NewValue) { SetRule(UpdateRuleVoiceCustom, NewValue); }
    bool UpdateIfUnknown() const { return RuleAnswer(UpdateRuleUnknown); }
    void SetUpdateIfUnknown(bool NewValue) { SetRule(UpdateRuleUnknown, NewValue); }

    // The rule's answer for an item type (not 0): 7 song; 4, 14 advert;
    // 2, 12 cart; 3, 13 jingle; 9 voice/custom; any other unknown.
    bool UpdateIfItemType(qint32 itemType) const;

    // Full local path of the template page; setting it also sets SourcePath.
    QString SourceFileName() const { return m_sourceFileName; }
    void SetSourceFileName(const QString& sSourceFileName);
    // Full local path (file output) or server path (web output) of the
    // generated page; setting it also sets DestinationPath.
    QString DestinationFileName() const { return m_destinationFileName; }
    void SetDestinationFileName(const QString& sDestinationFileName);

    // The folder part of a name: everything up to and including its last
    // "\" or "/"; "" when it holds neither.
    static QString PathPartOf(const QString& name);

    // The stored settings of template file j of output M, kept under `key`
    // as the values "Output" M "." setting j (every value a text).
    void Store(const QString& key, qint16 outputNumber, qint32 fileNumber) const;
    static std::shared_ptr<clsFileParameters> Read(const QString& key, qint16 outputNumber,
                                                   qint32 fileNumber);

private:
    bool RuleAnswer(qint32 bit) const { return UseUpdateRules == 0 || (UpdateRulesFlags & bit); }
    void SetRule(qint32 bit, bool value);

    QString m_sourceFileName;
    QString m_destinationFileName;
};

using FileParametersPtr = std::shared_ptr<clsFileParameters>;
// The template files of one output, numbered from 1 (held from index 0).
using FileParametersList = std::vector<FileParametersPtr>;

// The whole template list of output M under `key`: "Output" M ".NumberFiles"
// and each file's values. Reading gives each file its defaults where a value
// is missing or empty.
void StoreTemplateFiles(const QString& key, qint16 outputNumber, const FileParametersList& files);
FileParametersList ReadTemplateFiles(const QString& key, qint16 outputNumber);
