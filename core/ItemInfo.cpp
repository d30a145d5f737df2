/*
 * Keeps the two file lists of an item record and copies and compares whole records. Both lists go
 * through the same helpers, which turn positions counted from 1 into list indexes and refuse
 * duplicates on adding. Copy rebuilds the lists through those add members, while IsSame takes the
 * text fields from the shared table and the numbers by hand.
 */
#include "ItemInfo.h"

#include "ItemFields.h"
#include "LeadingNumber.h"
#include "TimeStamp.h"

#include <cmath>
#include <limits>

namespace {

// The count of a list is a 16-bit number, so a list stops growing there.
constexpr qsizetype MaxEntries = std::numeric_limits<qint16>::max();

QString entryAt(const QStringList& list, int index) {
    return index >= 1 && index <= list.size() ? list.at(index - 1) : QString();
}

// Replaces only, so the list never grows here. No duplicate check is made either: a name set this
// way may repeat another entry until Copy drops the repeat.
void setEntryAt(QStringList& list, int index, const QString& name) {
    if (index >= 1 && index <= list.size())
        list[index - 1] = name;
}

// The first spelling wins: adding "A.PNG" after "a.png" changes nothing and returns false.
bool addUnique(QStringList& list, const QString& name) {
    const QString lowered = name.toLower();
    for (const QString& entry : list) {
        if (entry.toLower() == lowered)
            return false;
    }
    if (list.size() >= MaxEntries)
        return false;
    list.append(name);
    return true;
}

// This record's entries must appear at the same positions in the other's list.
bool sameEntries(const QStringList& mine, const QStringList& theirs) {
    for (int i = 1; i <= mine.size(); ++i) {
        if (entryAt(theirs, i) != mine.at(i - 1))
            return false;
    }
    return true;
}

TimeStamp startStamp(const clsZNTItemInfo& item) {
    return MakeTimeStamp(RoundToLong(item.ItemStartDate), item.ItemStartTime);
}

} // namespace

qint16 clsZNTItemInfo::NumberAdditionalFiles() const {
    // The cast cannot overflow, because addUnique stops at 32767 entries and nothing else
    // lengthens the list.
    return qint16(m_additionalFiles.size());
}

QString clsZNTItemInfo::AdditionalFile(int Index) const {
    return entryAt(m_additionalFiles, Index);
}

void clsZNTItemInfo::SetAdditionalFile(int Index, const QString& Filename) {
    setEntryAt(m_additionalFiles, Index, Filename);
}

void clsZNTItemInfo::AddAdditionalFile(const QString& Filename) {
    addUnique(m_additionalFiles, Filename);
}

qint16 clsZNTItemInfo::NumberPictures() const {
    return qint16(m_pictureFiles.size());
}

QString clsZNTItemInfo::PictureFileName(int Index) const {
    return entryAt(m_pictureFiles, Index);
}

void clsZNTItemInfo::SetPictureFileName(int Index, const QString& Filename) {
    setEntryAt(m_pictureFiles, Index, Filename);
}

bool clsZNTItemInfo::AddPictureFile(const QString& Filename) {
    return addUnique(m_pictureFiles, Filename);
}

std::unique_ptr<clsZNTItemInfo> clsZNTItemInfo::Copy() const {
    auto copy = std::make_unique<clsZNTItemInfo>(*this);
    // The member-wise copy brought the lists along, so they must be emptied first; otherwise every
    // add would be refused as a duplicate. Dropping a repeat moves later entries up: "a.png",
    // "A.PNG", "b.png" becomes "a.png", "b.png".
    copy->m_pictureFiles.clear();
    copy->m_additionalFiles.clear();
    for (const QString& picture : m_pictureFiles)
        copy->AddPictureFile(picture);
    for (const QString& file : m_additionalFiles)
        copy->AddAdditionalFile(file);
    return copy;
}

bool clsZNTItemInfo::IsSame(const clsZNTItemInfo* clsTest, bool CheckForTimingChange) const {
    if (clsTest == nullptr)
        return false;
    for (const ItemTextField& text : ItemTextFields()) {
        // Text is compared exactly, so a difference in letter case alone makes the records differ.
        if (this->*text.field != clsTest->*text.field)
            return false;
    }
    if (CartNumber != clsTest->CartNumber || ItemType != clsTest->ItemType ||
        ItemIndexNumber != clsTest->ItemIndexNumber)
        return false;
    if (CartItemLength != clsTest->CartItemLength ||
        CopyrightTotalDuration != clsTest->CopyrightTotalDuration ||
        CopyrightMusicDuration != clsTest->CopyrightMusicDuration)
        return false;
    // The absolute value makes it irrelevant which record starts first. A difference of exactly
    // 1.0 still counts as the same.
    if (CheckForTimingChange &&
        std::fabs(TimeStampDiff(startStamp(*this), startStamp(*clsTest))) > 1.0)
        return false;
    return sameEntries(m_pictureFiles, clsTest->m_pictureFiles) &&
           sameEntries(m_additionalFiles, clsTest->m_additionalFiles);
}
