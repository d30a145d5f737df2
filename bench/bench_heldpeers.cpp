// Held and silent peers, measured from outside against the built znt; each
// case starts znt on a seeded installation root of its own, as
// bench_assembled does.
//
// CpuWithSerialLine: znt's processor time (user and system) over 4 s with
// one service whose Serial output (slow send, XON/XOFF, 115200 baud) is on a
// pseudo-terminal: /0 the line open and idle; /1 held by the far end's XOFF
// while an item comes every 500 ms, so that a send always waits for the line
// to drain; /2 the same items on a line that flows. Waiting on a held line
// should add next to nothing: /1 about /2, both near /0.
//
// NearEndBurst: a ShoutCast encoder output whose server takes the connection
// and never answers; one item, then a burst of N CURRENTITEM_NEAREND lines
// in one write (/1 and /10000). Once the control port has handled them all
// (a STATUS? sent after them is answered): znt's resident memory before and
// after and its peak (VmRSS, VmHWM), its processor time over the next 2 s,
// and the time from SIGTERM to its end (also the benchmark's time).
//
// FileBehindSilentEncoder: a ShoutCast encoder output whose server takes the
// connection and never answers, and a File output after it; five items 8 s
// apart, /0 alone, /1 each with a CURRENTITEM_NEAREND 6 s in. Per item, the
// time from the controller's SET_CURRENT_ITEM to the File output's file
// holding it: the median (also the benchmark's time) and the longest in ms,
// and how many items the file never held (a newer one came first; such an
// item counts as 8 s, the whole time it was current). Beside
// a dead encoder the File output should take what it takes alone
// (bench_assembled's MessageToFiles/1/1).
//
// On a Release build without sanitizers, from the repository's root:
//   cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release
//   cmake --build build-bench --target bench_heldpeers
//   build-bench/bench/bench_heldpeers
//   build-bench/bench/bench_heldpeers --benchmark_filter=NearEndBurst
//   build-bench/bench/bench_heldpeers --benchmark_filter=FileBehindSilentEncoder
// Each case runs once; the times move with the machine's load, so compare
// runs made side by side (--benchmark_repetitions=3 gives three of each).
#include "BenchSupport.h"
#include "E2eHarness.h"
#include "E2eOutputs.h"
#include "HttpTestServer.h"
#include "ProcessFigures.h"
#include "PtyPair.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QTcpServer>
#include <QThread>

#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

#include <poll.h>

using namespace e2e;

namespace {

constexpr int kMeasureMs = 4000;
constexpr int kItemEveryMs = 500;
constexpr char kXoff = '\x13';

enum LineState { Idle = 0, Held = 1, Flowing = 2 };

constexpr int kItemsBehindEncoder = 5;
constexpr int kItemApartMs = 8000;
constexpr int kNearEndInMs = 6000;

// Whether the terminal takes bytes now: a line stopped by XOFF does not.
bool TakesBytes(const PtyPair& pty) {
    pollfd device{pty.slave(), POLLOUT, 0};
    return ::poll(&device, 1, 0) > 0;
}

// Seeds service 1 of `installation` on the first of `numbers` with `fill`'s
// outputs, starts znt and logs `controller` on; an empty text when all went
// well, else what failed.
QString StartStation(Installation& installation, ControlNumbers& numbers, Znt& znt,
                     Controller& controller, const std::function<void(clsZNTService&)>& outputs) {
    if (numbers.Count() < 1)
        return QStringLiteral("no free control number (ports 6901 to 6920)");
    const QString name = QStringLiteral("Bench held peers");
    installation.SeedService(1, [&](clsZNTService& seeded) {
        seeded.ServiceName = name;
        seeded.InfoSourceType = 0;
        seeded.CastrelTCPControlPort = numbers.At(0);
        seeded.InstantUpdate = true;
        outputs(seeded);
    });
    if (!znt.Start())
        return QStringLiteral("znt did not start");
    if (!controller.LogOn(numbers.At(0), QStringLiteral("Castrel"), name))
        return controller.Error();
    return QString();
}

void CpuWithSerialLine(benchmark::State& state) {
    const auto line = LineState(state.range(0));
    PtyPair pty;
    if (!pty.isOpen()) {
        state.SkipWithError("no pseudo-terminal");
        return;
    }
    Installation installation;
    installation.SeedSerialPort(3, pty.slavePath());
    ControlNumbers numbers(1);
    Znt znt(installation);
    Controller controller;
    const QString failed =
        StartStation(installation, numbers, znt, controller, [](clsZNTService& service) {
            auto serial = SerialOutputFor(3, QStringLiteral("NP=<ZNT_NOW_ITEMNAME>"),
                                          QStringLiteral("{0D}{0A}"), QString(), QString());
            serial->Settings = QStringLiteral("115200,n,8,1");
            serial->HandShaking = 1; // XON/XOFF
            serial->UseSlowSend = true;
            service.AddSerialOutput(serial);
        });
    if (!failed.isEmpty()) {
        state.SkipWithError(qPrintable(failed));
        return;
    }
    Bench::RunEvents(1000); // the start settles, the port is open
    if (line == Held) {
        pty.write(QByteArray(1, kXoff));
        Bench::RunEvents(100);
        if (TakesBytes(pty)) {
            state.SkipWithError("the far end's XOFF did not hold the line");
            return;
        }
    }
    pty.readAvailable();
    int item = 0;
    const auto nextItem = [&] {
        controller.Send("SET_CURRENT_ITEM ItemName=Item" + QByteArray::number(++item) +
                        " ItemType=7");
    };
    for (auto _ : state) {
        if (line != Idle) {
            nextItem();
            Bench::RunEvents(300); // the send is under way
        }
        const double before = Bench::CpuSeconds(znt.Process().ProcessId());
        for (int waited = 0; waited < kMeasureMs; waited += kItemEveryMs) {
            if (line != Idle)
                nextItem();
            Bench::RunEvents(kItemEveryMs);
        }
        const double used = Bench::CpuSeconds(znt.Process().ProcessId()) - before;
        state.SetIterationTime(used);
        state.counters["cpu_s_per_4s"] = used;
    }
    const QByteArray received = pty.readAvailable();
    if (line == Flowing && !received.contains("NP=Item"))
        state.SkipWithError("nothing reached the far end of the flowing line");
    if (line == Held && !received.isEmpty())
        state.SkipWithError("bytes passed the held line");
    znt.Stop();
}

void NearEndBurst(benchmark::State& state) {
    const int burst = int(state.range(0));
    QTcpServer silent; // takes connections, never answers
    if (!HttpTestServer::ListenOnShortPort(silent)) {
        state.SkipWithError("no port for the silent peer");
        return;
    }
    Installation installation;
    ControlNumbers numbers(1);
    Znt znt(installation);
    Controller controller;
    const QString failed =
        StartStation(installation, numbers, znt, controller, [&](clsZNTService& service) {
            service.AddEncoderOutput(ShoutCastOutputFor(silent.serverPort(), QStringLiteral("pw"),
                                                        QStringLiteral("<ZNT_NOW_ITEMNAME>")));
        });
    if (!failed.isEmpty()) {
        state.SkipWithError(qPrintable(failed));
        return;
    }
    const qint64 pid = znt.Process().ProcessId();
    const QString statusLine = QStringLiteral("-Service Name       : Bench held peers");
    for (auto _ : state) {
        controller.Send("SET_CURRENT_ITEM ItemName=Item ItemType=7");
        Bench::RunEvents(500); // the item's run is waiting on the encoder
        const qint64 residentBefore = Bench::StatusKb(pid, "VmRSS");
        if (!controller.SendRaw(QByteArray("CURRENTITEM_NEAREND\r").repeated(burst)) ||
            !controller.Send("STATUS?") ||
            !WaitUntil([&] { return controller.Lines().count(statusLine) >= 2; })) {
            state.SkipWithError("the control port did not handle the burst");
            break;
        }
        const double before = Bench::CpuSeconds(pid);
        Bench::RunEvents(2000);
        state.counters["cpu_s_per_2s"] = Bench::CpuSeconds(pid) - before;
        state.counters["rss_before_MB"] = double(residentBefore) / 1024.0;
        state.counters["rss_after_MB"] = double(Bench::StatusKb(pid, "VmRSS")) / 1024.0;
        state.counters["hwm_MB"] = double(Bench::StatusKb(pid, "VmHWM")) / 1024.0;

        QElapsedTimer sigterm;
        sigterm.start();
        znt.Process().Terminate();
        const bool clean = znt.Process().WaitForEnd();
        const double ms = double(sigterm.nsecsElapsed()) / 1e6;
        state.SetIterationTime(ms / 1000.0);
        state.counters["sigterm_ms"] = ms;
        if (!clean)
            state.SkipWithError("znt did not end cleanly on SIGTERM");
    }
}

// Lets the event loop run until `clock` reaches `untilMs`, calling `look`
// about every half millisecond: finer than the figures it takes.
void WatchUntil(const QElapsedTimer& clock, qint64 untilMs, const std::function<void()>& look) {
    while (clock.elapsed() < untilMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        look();
        QThread::usleep(500);
    }
}

void FileBehindSilentEncoder(benchmark::State& state) {
    const bool preCued = state.range(0) != 0;
    QTcpServer silent; // takes connections, never answers
    if (!HttpTestServer::ListenOnShortPort(silent)) {
        state.SkipWithError("no port for the silent peer");
        return;
    }
    Installation installation;
    const QString page = installation.Path(QStringLiteral("page.tpl"));
    const QString shown = installation.Path(QStringLiteral("now.txt"));
    WriteFile(page, "Now: <ZNT_NOW_ITEMNAME>");
    ControlNumbers numbers(1);
    Znt znt(installation);
    Controller controller;
    const QString failed =
        StartStation(installation, numbers, znt, controller, [&](clsZNTService& service) {
            service.AddEncoderOutput(ShoutCastOutputFor(silent.serverPort(), QStringLiteral("pw"),
                                                        QStringLiteral("<ZNT_NOW_ITEMNAME>")));
            service.AddFileOutput(FileOutputFor(page, shown));
        });
    if (!failed.isEmpty()) {
        state.SkipWithError(qPrintable(failed));
        return;
    }
    Bench::RunEvents(1000); // the start settles
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        std::vector<qint64> sentNs;
        std::vector<std::optional<double>> delaysMs(kItemsBehindEncoder);
        const auto look = [&] {
            const QByteArray now = ReadFile(shown);
            for (size_t i = 0; i < sentNs.size(); ++i) {
                if (!delaysMs[i] && now == "Now: Item" + QByteArray::number(qulonglong(i)))
                    delaysMs[i] = double(clock.nsecsElapsed() - sentNs[i]) / 1e6;
            }
        };
        for (int i = 0; i < kItemsBehindEncoder; ++i) {
            const qint64 itemAt = qint64(i) * kItemApartMs;
            WatchUntil(clock, itemAt, look);
            sentNs.push_back(clock.nsecsElapsed());
            controller.Send("SET_CURRENT_ITEM ItemName=Item" + QByteArray::number(i) +
                            " ItemType=7");
            if (preCued) {
                WatchUntil(clock, itemAt + kNearEndInMs, look);
                controller.Send("CURRENTITEM_NEAREND");
            }
        }
        WatchUntil(clock, qint64(kItemsBehindEncoder) * kItemApartMs, look);
        // An item the file never held counts as the whole time it was current.
        std::vector<double> delays;
        for (const std::optional<double>& delay : delaysMs)
            delays.push_back(delay.value_or(double(kItemApartMs)));
        const double median = Bench::Percentile(delays, 0.5);
        state.SetIterationTime(median / 1000.0);
        state.counters["delay_median_ms"] = median;
        state.counters["delay_max_ms"] = *std::max_element(delays.begin(), delays.end());
        state.counters["items_missed"] =
            double(std::count(delaysMs.begin(), delaysMs.end(), std::nullopt));
        controller.Lines(); // keep the controller's replies read
    }
    znt.Stop();
}

} // namespace

BENCHMARK(CpuWithSerialLine)
    ->Arg(Idle)
    ->Arg(Held)
    ->Arg(Flowing)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK(NearEndBurst)
    ->Arg(1)
    ->Arg(10000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK(FileBehindSilentEncoder)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    return Bench::RunWithQt(argc, argv);
}
