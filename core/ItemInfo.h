#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <memory>

// Everything known about one item the playout system plays or will play.
//
// Ownership: a record is a plain value object. Service slots and callers hold
// records through ItemInfoPtr (shared ownership; nullptr is "no record"), as
// a slot may hand its record to a reader that outlives the slot's next
// change. Copy() returns a fresh, independent record that converts to an
// ItemInfoPtr; it never shares a list or a field with the original.
//
// Field types: text QString, Long qint32, Integer qint16, Single float, Date
// double (days from 30 December 1899 with the time of day as the fraction).
class clsZNTItemInfo {
public:
    QString CartDescription1;
    QString CartDescription2;
    QString CartDescription3;
    QString CartArtistsHREF;
    qint32 CartNumber = 0;
    float CartItemLength = 0;
    QString ItemName;
    QString ItemHREF;
    QString TitleID;
    QString AlbumName;
    QString ItemReference;
    QString SchedulerReference;
    QString ItemCode;
    double ItemStartDate = 0;
    float ItemStartTime = 0;
    QString Artist1Name;
    QString Artist2Name;
    QString Artist3Name;
    QString Artists;
    QString Artist1HREF;
    QString Artist2HREF;
    QString Artist3HREF;
    QString CustomField1;
    QString CustomField2;
    QString CustomField3;
    QString OnlineStoreReference;
    QString PictureHREF;
    qint32 ItemType = 0;
    QString CopyrightProductTitle;
    QString CopyrightMusicTitle;
    QString CopyrightRecordLabel;
    QString CopyrightRecordNumber;
    QString CopyrightComposer;
    QString CopyrightPerformer;
    QString CopyrightPublisher;
    QString CopyrightCode;
    float CopyrightTotalDuration = 0;
    float CopyrightMusicDuration = 0;
    QString Notes;
    QString NotesRTF;
    QString WebNotes;
    QString RDSNotes;
    QString DABNotes;
    QString DABNotesRTF;
    qint16 ItemIndexNumber = 0;

    // The two file lists hold their entries at positions 1 to their count.
    // A position outside 1..count reads as "" and is ignored on write. Entries
    // added through the add members are unique ignoring letter case.
    qint16 NumberAdditionalFiles() const;
    QString AdditionalFile(int Index) const;
    void SetAdditionalFile(int Index, const QString& Filename);
    void AddAdditionalFile(const QString& Filename);

    qint16 NumberPictures() const;
    QString PictureFileName(int Index) const;
    void SetPictureFileName(int Index, const QString& Filename);
    // True when appended, false when the list already held it (or is full).
    bool AddPictureFile(const QString& Filename);

    // An independent copy; the lists are rebuilt through the add members, so
    // entries differing only in letter case appear once.
    std::unique_ptr<clsZNTItemInfo> Copy() const;

    // One element as text, by its name in any letter case ("" for an unknown
    // name). With ResolveCodesIntoHuman, "itemtype" gives a word.
    QString GetElementByName(const QString& elementname, bool ResolveCodesIntoHuman) const;

    // True when clsTest (nullptr: none) holds the same item: every field and
    // both lists equal; start date and time only with CheckForTimingChange,
    // and then within one second.
    bool IsSame(const clsZNTItemInfo* clsTest, bool CheckForTimingChange) const;

private:
    QStringList m_additionalFiles;
    QStringList m_pictureFiles;
};

using ItemInfoPtr = std::shared_ptr<clsZNTItemInfo>;
