// ReadGenericTextFile on any file content, under one of four sets of field
// rules chosen by the input's first byte:
//   0  no rule objects at all;
//   1  prefixes and suffixes, with a status column (labelled lines);
//   2  HTML table cells, with a replace-with-blanks list;
//   3  positions from the input: the next 18 bytes give each of the six rules
//      a start, a length (signed bytes, as a hand-edited settings file may
//      hold) and a letter-case and HTML cell choice.
// The rest of the input is the file.
#include "FuzzSupport.h"

#include "sources/FieldRule.h"
#include "sources/GenericTextReader.h"

#include <array>
#include <memory>

namespace {

using RuleSet = std::array<cTextField, 6>;

std::array<std::unique_ptr<cTextField>*, 6> Rules() {
    return {&ItemTitleRule,  &ItemArtistRule,      &ItemTypeRule,
            &ItemStatusRule, &ItemHDReferenceRule, &ItemLengthRule};
}

const char* const LabelledRules = "[ZNTSource]\r\n"
                                  "ItemStatus.Start=1\r\n"
                                  "ItemStatus.Length=1\r\n"
                                  "ItemTitle.Prefix=Title:{20}\r\n"
                                  "ItemTitle.Suffix={3B}\r\n"
                                  "ItemTitle.CorrectCase=3\r\n"
                                  "ItemArtist.Prefix=artist:{20}\r\n"
                                  "ItemArtist.Suffix={3B}\r\n"
                                  "ItemType.Prefix=Type:\r\n"
                                  "ItemType.Suffix={3B}\r\n"
                                  "ItemHDReference.Prefix=Cart:\r\n"
                                  "ItemHDReference.Suffix={3B}\r\n"
                                  "ItemLength.Prefix=Len:{20}\r\n"
                                  "ItemLength.Suffix={3B}\r\n";

const char* const HtmlRules = "[ZNTSource]\r\n"
                              "ItemTitle.HTMLCellNumber=1\r\n"
                              "ItemArtist.HTMLCellNumber=2\r\n"
                              "ItemArtist.ReplaceWithSpaces=_,-\r\n"
                              "ItemType.HTMLCellNumber=3\r\n"
                              "ItemType.CorrectCase=2\r\n"
                              "ItemLength.HTMLCellNumber=4\r\n"
                              "ItemHDReference.LineNumber=1\r\n"
                              "ItemHDReference.Prefix=#\r\n";

// The rules as the start-up loads them from a Generic.ini with this content.
RuleSet LoadRuleSet(const char* ini) {
    Fuzz::WriteFile(GenericIniPath(), QByteArray(ini));
    CreateFieldRules();
    LoadGenericTextFieldSettings();
    RuleSet set;
    const auto rules = Rules();
    for (size_t i = 0; i < rules.size(); ++i)
        set[i] = **rules[i];
    return set;
}

void UseRuleSet(const RuleSet& set) {
    const auto rules = Rules();
    for (size_t i = 0; i < rules.size(); ++i)
        *rules[i] = std::make_unique<cTextField>(set[i]);
}

RuleSet LabelledSet;
RuleSet HtmlSet;
RuleSet EmptySet;

constexpr size_t PositionBytes = 18;

void UsePositions(const uint8_t* bytes) {
    UseRuleSet(EmptySet);
    const auto rules = Rules();
    for (size_t i = 0; i < rules.size(); ++i) {
        cTextField& rule = **rules[i];
        rule.Start = qint8(bytes[3 * i]);
        rule.Length = qint8(bytes[3 * i + 1]);
        rule.CorrectCase = bytes[3 * i + 2] & 0x03;
        rule.HTMLCellNumber = (bytes[3 * i + 2] >> 2) & 0x03;
        rule.LineNumber = (bytes[3 * i + 2] >> 4) & 0x03;
    }
}

constexpr Fuzz::InputFile kInput("nowplaying.txt");

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Fuzz::UsePrivateHome();
    LabelledSet = LoadRuleSet(LabelledRules);
    HtmlSet = LoadRuleSet(HtmlRules);
    EmptySet = LoadRuleSet("");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    size_t skip = 1;
    switch (data[0] % 4) {
    case 0:
        ReleaseFieldRules();
        break;
    case 1:
        UseRuleSet(LabelledSet);
        break;
    case 2:
        UseRuleSet(HtmlSet);
        break;
    default:
        if (size < 1 + PositionBytes)
            return 0;
        UsePositions(data + 1);
        skip += PositionBytes;
        break;
    }
    const QString path = kInput.Write(data + skip, size - skip);

    ItemInfoList items;
    if (!ReadGenericTextFile(path, items, false))
        Fuzz::Fail("an ordinary file was not read");
    if (items.isEmpty() || items.size() > kMaxGenericTextLines + 1)
        Fuzz::Fail("item count outside 1 to the line limit");
    for (qsizetype k = 0; k < items.size(); ++k) {
        if (!items.at(k))
            Fuzz::Fail("an entry without a record");
        if (k > 0 && items.at(k)->ItemIndexNumber != k)
            Fuzz::Fail("next item k does not carry index k");
    }
    return 0;
}
