// A controller's current-items list far longer than the item slots: one
// line of 150,000 items (some 3.3 MB) handled by a service window. Only the
// current item and one item per next slot are read; the time is what the
// line holds the program's one thread for.
#include "core/ProgramLog.h"
#include "tests/service/ServiceWindowTestKit.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

QString LongList(int items) {
    QString message = QStringLiteral("SET LOG CURRENTITEMS");
    for (int i = 1; i <= items; ++i)
        message += QStringLiteral(",ItemType=7 ItemName=Item%1").arg(i);
    return message;
}

void BM_CurrentItemsListPastTheSlots(benchmark::State& state) {
    kit::Environment env;
    LogLevel = 0; // the line itself is not written to the log
    kit::SetText(1, "ServiceName", "Radio One");
    kit::SetNumber(1, "InfoSourceType", 99);
    kit::Window window(env);
    window.core.Load();
    const QString message = LongList(int(state.range(0)));
    // The slots must hold the list's first items, or the figure means nothing.
    window.core.SetZNTInformation(message);
    if (window.core.ServiceInfo().NextItem(50)->ItemName != QStringLiteral("Item51"))
        std::abort();
    for (auto _ : state) {
        window.core.SetZNTInformation(message);
        benchmark::ClobberMemory();
    }
    window.core.Unload();
}
BENCHMARK(BM_CurrentItemsListPastTheSlots)->Arg(150000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
