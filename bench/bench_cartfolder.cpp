// Cart messages against a cart folder of 30,000 files and against one that
// holds nothing but the part's list: a cart without notes, pictures or item
// data looks for several files that do not exist, each found regardless of
// letter case. The two figures per message should lie close together.
#include "core/ItemInfo.h"
#include "platform/PathMap.h"
#include "platform/SettingsStore.h"
#include "platform/TolvaneHome.h"
#include "playout/CartRecord.h"
#include "playout/CartStore.h"
#include "sources/ItemMessage.h"
#include "sources/RichTextBuffer.h"
#include "tests/support/FakeServiceWindow.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace {

QByteArray CartList() {
    InitialiseCartGlobals();
    QByteArray bytes;
    for (int n = 1; n <= CartsPerPart; ++n) {
        CartInfo info = BlankCartInfo;
        if (n == 5) {
            info.Title1 = FitCartTitle(QStringLiteral("Blue Sky"));
            info.Title2 = FitCartTitle(QStringLiteral("The Band"));
            info.Length = 200;
        }
        bytes += ConvertCartInfoToListRecord(info).toBytes();
    }
    return bytes;
}

bool WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

void BM_CartMessage(benchmark::State& state) {
    const int otherFiles = int(state.range(0));
    QTemporaryDir root;
    qputenv("TOLVANE_HOME", QFile::encodeName(root.path()));
    TolvaneHome::ensure();
    SettingsStore store(TolvaneHome::settingsPath());
    SettingsStore::setInstance(&store);
    const QString carts = root.filePath(QStringLiteral("d/Carts"));
    QDir().mkpath(carts);
    PathMap().setMapping(QStringLiteral("D:"), root.filePath(QStringLiteral("d")));
    if (!WriteFile(carts + QStringLiteral("/Carts1.lst"), CartList()))
        std::abort();
    // The files of the other parts' carts, as the one-folder option keeps
    // them.
    for (int n = 0; n < otherFiles; ++n) {
        const QString name = QStringLiteral("/CST%1.WAV").arg(10001 + n, 5, 10, QLatin1Char('0'));
        if (!WriteFile(carts + name, QByteArray()))
            std::abort();
    }
    // A folder changed a moment ago is listed afresh on every look-up; the
    // figure is for a folder that is left alone meanwhile.
    QThread::sleep(3);

    ResetCartStore();
    NoCarts = 1000;
    for (int p = 1; p <= CartPartCount; ++p)
        CartPart[p].Directory = QStringLiteral("D:\\Carts");
    RichTextBuffer box;
    FakeServiceWindow window;
    window.SetCartInfoBox(&box);
    const QString message = QStringLiteral("CartNumber=5");
    {
        ItemInfoPtr item;
        if (ParseItemMessage(window, message, item) != ItemMessageHasInformation ||
            item->CartDescription1.trimmed() != QStringLiteral("Blue Sky"))
            std::abort();
    }
    for (auto _ : state) {
        ItemInfoPtr item;
        const qint32 result = ParseItemMessage(window, message, item);
        benchmark::DoNotOptimize(result);
        benchmark::DoNotOptimize(item);
    }
    ResetCartStore();
    SettingsStore::setInstance(nullptr);
}
BENCHMARK(BM_CartMessage)->Arg(0)->Arg(30000)->Unit(benchmark::kMicrosecond);

} // namespace
