#pragma once

#include "../playout/PlayoutFixture.h"
#include "FakeServiceWindow.h"
#include "core/TimeStamp.h"
#include "platform/Clock.h"
#include "sources/ItemMessage.h"
#include "sources/RichTextBuffer.h"

#include <QHash>
#include <QStringList>

#include <functional>
#include <memory>

// The item parsers' world for one test: the playout fixture's audio wall
// (carts 1 to 1200 in D:\Playout\Carts, pictures ".JPG"), a fixed clock
// (31 January 2024, 12:00) and a fake service window whose rich-text box is
// the real one. Tests that change no cart file may share one playout
// fixture across a test class (it takes a while to set up).
class ItemMessageFixture {
public:
    explicit ItemMessageFixture(PlayoutFixture* shared = nullptr)
        : m_own(shared ? nullptr : std::make_unique<PlayoutFixture>()),
          playout(shared ? *shared : *m_own), m_clockGuard(clock) {
        playout.useFixtureWall();
        PictureFileExtension = QStringLiteral("JPG");
        window.SetCartInfoBox(&box);
    }

    // Parses message into item (a new record when item is null).
    qint32 Parse(const QString& message, ItemInfoPtr& item) {
        return ParseItemMessage(window, message, item);
    }
    ItemInfoPtr Parse(const QString& message) {
        ItemInfoPtr item = std::make_shared<clsZNTItemInfo>();
        lastResult = Parse(message, item);
        return item;
    }

    // The rich form the box gives for a plain text.
    static QString RichFormOf(const QString& plain) {
        RichTextBuffer fresh;
        fresh.SetText(plain);
        return fresh.TextRTF();
    }

    static double Today() { return double(DayNumber(QDate(2024, 1, 31))); }

private:
    std::unique_ptr<PlayoutFixture> m_own;

public:
    PlayoutFixture& playout;
    ManualClock clock;
    RichTextBuffer box;
    FakeServiceWindow window;
    qint32 lastResult = -1;

private:
    ScopedClock m_clockGuard;
};

// Record fields by name, as text, for tables of expectations.
inline QString ItemField(const clsZNTItemInfo& item, const QString& name) {
    using Getter = std::function<QString(const clsZNTItemInfo&)>;
    static const QHash<QString, Getter> getters = [] {
        QHash<QString, Getter> g;
#define ZNT_TEXT(f) g.insert(QStringLiteral(#f), [](const clsZNTItemInfo& i) { return i.f; })
#define ZNT_NUMBER(f)                                                                              \
    g.insert(QStringLiteral(#f), [](const clsZNTItemInfo& i) { return QString::number(i.f); })
        ZNT_TEXT(CartDescription1);
        ZNT_TEXT(CartDescription2);
        ZNT_TEXT(CartDescription3);
        ZNT_TEXT(CartArtistsHREF);
        ZNT_NUMBER(CartNumber);
        ZNT_NUMBER(CartItemLength);
        ZNT_TEXT(ItemName);
        ZNT_TEXT(ItemHREF);
        ZNT_TEXT(TitleID);
        ZNT_TEXT(AlbumName);
        ZNT_TEXT(ItemReference);
        ZNT_TEXT(SchedulerReference);
        ZNT_TEXT(ItemCode);
        ZNT_NUMBER(ItemStartTime);
        ZNT_TEXT(Artist1Name);
        ZNT_TEXT(Artist2Name);
        ZNT_TEXT(Artist3Name);
        ZNT_TEXT(Artists);
        ZNT_TEXT(Artist1HREF);
        ZNT_TEXT(Artist2HREF);
        ZNT_TEXT(Artist3HREF);
        ZNT_TEXT(CustomField1);
        ZNT_TEXT(CustomField2);
        ZNT_TEXT(CustomField3);
        ZNT_TEXT(OnlineStoreReference);
        ZNT_TEXT(PictureHREF);
        ZNT_NUMBER(ItemType);
        ZNT_TEXT(CopyrightProductTitle);
        ZNT_TEXT(CopyrightMusicTitle);
        ZNT_TEXT(CopyrightRecordLabel);
        ZNT_TEXT(CopyrightRecordNumber);
        ZNT_TEXT(CopyrightComposer);
        ZNT_TEXT(CopyrightPerformer);
        ZNT_TEXT(CopyrightPublisher);
        ZNT_TEXT(CopyrightCode);
        ZNT_NUMBER(CopyrightTotalDuration);
        ZNT_NUMBER(CopyrightMusicDuration);
        ZNT_TEXT(Notes);
        ZNT_TEXT(NotesRTF);
        ZNT_TEXT(WebNotes);
        ZNT_TEXT(RDSNotes);
        ZNT_TEXT(DABNotes);
        ZNT_TEXT(DABNotesRTF);
        ZNT_NUMBER(ItemIndexNumber);
#undef ZNT_TEXT
#undef ZNT_NUMBER
        g.insert(QStringLiteral("ItemStartDate"),
                 [](const clsZNTItemInfo& i) { return QString::number(i.ItemStartDate, 'f', 6); });
        g.insert(QStringLiteral("Pictures"), [](const clsZNTItemInfo& i) {
            QStringList names;
            for (int k = 1; k <= i.NumberPictures(); ++k)
                names << i.PictureFileName(k);
            return names.join(QLatin1Char('|'));
        });
        return g;
    }();
    const auto it = getters.constFind(name);
    return it == getters.constEnd() ? QStringLiteral("<no field %1>").arg(name) : (*it)(item);
}

// Compares fields given as "Field=value" entries (the value may be empty).
inline void CompareFields(const clsZNTItemInfo& item, const QStringList& expected) {
    for (const QString& entry : expected) {
        const qsizetype eq = entry.indexOf(QLatin1Char('='));
        const QString name = entry.left(eq);
        const QString actual = ItemField(item, name);
        const QString wanted = entry.mid(eq + 1);
        if (actual != wanted)
            QFAIL(qPrintable(
                QStringLiteral("%1: got \"%2\", expected \"%3\"").arg(name, actual, wanted)));
    }
}
