// Item-message parsing: a long-form song message as the playout system sends
// it, with studio notes (escape codes, converted to rich text through the
// window's real rich-text box), three pictures, a picture link, start date
// and time and music-rights data. No cart, so the audio wall is not read.
#include "core/ItemInfo.h"
#include "sources/ItemMessage.h"
#include "sources/RichTextBuffer.h"
#include "tests/support/FakeServiceWindow.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace {

const QString LongFormMessage = QStringLiteral(
    "ItemIndexNumber=1 ItemType=SONG ItemName=\"Blue Sky\" Artist1Name=\"The Band\" "
    "Artist2Name=\"Guest Singer\" AlbumName=\"Open Roads\" TitleID=T-10042 ItemCode=SNG4471 "
    "ItemReference=REF-88123 ItemHREF=http://example.org/songs/blue-sky "
    "Artist1HREF=http://example.org/artists/the-band "
    "Notes=\"Recorded live at the Harbour Hall{0D}{0A}Request from Anna{2C} Leeds{0D}{0A}"
    "{22}Play it loud{22}{09}{7B}studio 2{7D}\" "
    "WebNotes=\"Live at the Harbour Hall {26} more\" "
    "PictureFileName=\"D:\\Pictures\\blue-sky.jpg\" "
    "PictureFileName1=\"D:\\Pictures\\the-band.jpg\" "
    "PictureFileName2=\"D:\\Pictures\\open-roads.jpg\" "
    "PictureHREF=http://example.org/pictures/blue-sky "
    "ItemStartDate=45322 ItemStartTime=43200.5 Composer=\"J. Smith\" MusicDuration=215.5 "
    "TotalDuration=221 Publisher=\"Harbour Music\"");

void BM_ParseLongFormMessage(benchmark::State& state) {
    RichTextBuffer box;
    FakeServiceWindow window;
    window.SetCartInfoBox(&box);
    {
        // The message must give the record it describes, or the figure means
        // nothing.
        ItemInfoPtr item;
        if (ParseItemMessage(window, LongFormMessage, item) != ItemMessageHasInformation ||
            item->NumberPictures() != 3 || item->NotesRTF.isEmpty() ||
            item->Artists != QStringLiteral("The Band and Guest Singer"))
            std::abort();
    }
    for (auto _ : state) {
        ItemInfoPtr item;
        const qint32 result = ParseItemMessage(window, LongFormMessage, item);
        benchmark::DoNotOptimize(result);
        benchmark::DoNotOptimize(item);
    }
}
BENCHMARK(BM_ParseLongFormMessage)->Unit(benchmark::kMicrosecond);

} // namespace
