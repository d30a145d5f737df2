// Template expansion on the shared service state: the outputs' default simple
// text and a 26 KB page with 300 item tags and 100 conditional sections.
#include "core/ItemInfo.h"
#include "core/Service.h"
#include "core/ZNTTemplate.h"
#include "sources/TemplateEngine.h"

#include <benchmark/benchmark.h>

#include <QFile>

#include <cstdlib>
#include <memory>

namespace {

// Fills the current item, the coming-soon item and each next slot from 1 to NUMBER_OF_ITEM_SLOTS,
// so that item tags have text to expand; slot 3, for one, holds "Title 3" by "Artist 3".
std::unique_ptr<clsZNTService> makeService() {
    auto service = std::make_unique<clsZNTService>();
    clsZNTItemInfo current;
    current.ItemType = 7;
    current.ItemName = QStringLiteral("Blue Sky");
    current.Artists = QStringLiteral("The Band");
    service->SetCurrentItem(current);
    clsZNTItemInfo coming;
    coming.Artists = QStringLiteral("New Act");
    service->SetComingSoonItem(coming);
    for (int n = 1; n <= clsZNTService::NUMBER_OF_ITEM_SLOTS; ++n) {
        clsZNTItemInfo next;
        next.ItemName = QStringLiteral("Title %1").arg(n);
        next.Artists = QStringLiteral("Artist %1").arg(n);
        next.ItemIndexNumber = qint16(n);
        service->SetNextItem(n, next);
    }
    return service;
}

// Aborts when the file cannot be opened, since timing an empty page would give a figure that means
// nothing. Latin-1 turns each byte into one character.
QString readFixture(const char* name) {
    QFile file(QStringLiteral(ZNT_BENCH_FIXTURES_DIR "/") + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly))
        std::abort();
    return QString::fromLatin1(file.readAll());
}

// The service is built once, outside the timed loop. The file list is new on each pass, so nothing
// gathers in it from one expansion to the next.
void expand(benchmark::State& state, const QString& format) {
    const auto service = makeService();
    const QString simpleText;
    for (auto _ : state) {
        QStringList files;
        QString result = ExpandTemplate(format, *service, simpleText, files, false);
        benchmark::DoNotOptimize(result);
    }
}

void BM_ExpandDefaultSimpleText(benchmark::State& state) {
    expand(state, clsZNTTemplate::DefaultSimpleTextFormat);
}
BENCHMARK(BM_ExpandDefaultSimpleText);

// The page is read before the loop starts, so disk time stays out of the figure.
void BM_ExpandPage20k(benchmark::State& state) {
    expand(state, readFixture("page-20k.htm"));
}
BENCHMARK(BM_ExpandPage20k)->Unit(benchmark::kMicrosecond);

} // namespace
