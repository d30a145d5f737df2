// The assembled path, measured from outside against the built znt: a
// controller message sent on a service's control port until the service's
// File outputs hold the new text. Each case starts znt on a seeded
// installation root of its own; the figures are per message (median and
// 95th percentile in milliseconds) and znt's resident memory.
//
// CpuWhileWaiting: znt's processor time (user and system) over a few
// seconds while every service's HTTP output waits on a peer that took the
// connection and never answers, beside the same znt idle. A wait should
// cost next to nothing.
#include "BenchSupport.h"
#include "E2eHarness.h"
#include "E2eOutputs.h"
#include "HttpTestServer.h"
#include "ProcessFigures.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QThread>

#include <algorithm>
#include <memory>
#include <vector>

using namespace e2e;

namespace {

constexpr int kMessages = 200;

struct Service {
    std::unique_ptr<Controller> controller;
    std::vector<QString> files;
};

// Reads until every file holds `expected` (bounded by kWaitMs); false on
// time-out. Polls without sleeping longer than a tick so that the figure is
// the program's, not the poll's.
bool AllHold(const std::vector<QString>& files, const QByteArray& expected) {
    QElapsedTimer timer;
    timer.start();
    size_t done = 0;
    while (done < files.size()) {
        if (ReadFile(files[done]) == expected)
            ++done;
        else if (timer.elapsed() > kWaitMs)
            return false;
        else
            QThread::usleep(50);
    }
    return true;
}

void MessageToFiles(benchmark::State& state) {
    const int serviceCount = int(state.range(0));
    const int filesPerService = int(state.range(1));
    Installation installation;
    ControlNumbers numbers(serviceCount);
    if (numbers.Count() < serviceCount) {
        state.SkipWithError("not enough free control numbers (ports 6901 to 6920)");
        return;
    }
    std::vector<Service> services(static_cast<size_t>(serviceCount));
    const QString page = installation.Path("page.tpl");
    WriteFile(page, "Now: <ZNT_NOW_ITEMNAME>");
    for (int s = 1; s <= serviceCount; ++s) {
        Service& service = services[size_t(s - 1)];
        installation.SeedService(qint16(s), [&](clsZNTService& seeded) {
            seeded.ServiceName = QStringLiteral("Bench %1").arg(s);
            seeded.InfoSourceType = 0;
            seeded.CastrelTCPControlPort = numbers.At(s - 1);
            seeded.InstantUpdate = true;
            for (int f = 1; f <= filesPerService; ++f) {
                const QString file = installation.Path(QStringLiteral("s%1-f%2.txt").arg(s).arg(f));
                service.files.push_back(file);
                seeded.AddFileOutput(FileOutputFor(page, file));
            }
        });
    }
    Znt znt(installation);
    if (!znt.Start()) {
        state.SkipWithError("znt did not start");
        return;
    }
    for (int s = 1; s <= serviceCount; ++s) {
        Service& service = services[size_t(s - 1)];
        service.controller = std::make_unique<Controller>();
        if (!service.controller->LogOn(numbers.At(s - 1), QStringLiteral("Castrel"),
                                       QStringLiteral("Bench %1").arg(s))) {
            state.SkipWithError(qPrintable(service.controller->Error()));
            return;
        }
    }

    std::vector<double> latencies;
    int message = 0;
    for (auto _ : state) {
        Service& service = services[size_t(message % serviceCount)];
        const QByteArray name = "Item" + QByteArray::number(++message);
        QElapsedTimer timer;
        timer.start();
        service.controller->Send("SET_CURRENT_ITEM ItemName=" + name + " ItemType=7");
        if (!AllHold(service.files, "Now: " + name)) {
            state.SkipWithError("a File output never held the text");
            break;
        }
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        latencies.push_back(ms);
        state.SetIterationTime(ms / 1000.0);
        // The controller's own socket: keep its replies read.
        service.controller->Lines();
    }
    if (!latencies.empty()) {
        state.counters["median_ms"] = Bench::Percentile(latencies, 0.5);
        state.counters["p95_ms"] = Bench::Percentile(latencies, 0.95);
        state.counters["resident_MB"] = double(znt.Process().ResidentKb()) / 1024.0;
    }
    znt.Stop();
}

void CpuWhileWaiting(benchmark::State& state) {
    const int serviceCount = 20;
    const bool waiting = state.range(0) != 0;
    constexpr int kMeasureMs = 4000; // within the 5 s wait for a status line
    QTcpServer silent;               // takes connections, never answers
    if (!HttpTestServer::ListenOnShortPort(silent)) {
        state.SkipWithError("no port for the silent peer");
        return;
    }
    Installation installation;
    ControlNumbers numbers(serviceCount);
    if (numbers.Count() < serviceCount) {
        state.SkipWithError("not enough free control numbers (ports 6901 to 6920)");
        return;
    }
    for (int s = 1; s <= serviceCount; ++s) {
        installation.SeedService(qint16(s), [&](clsZNTService& seeded) {
            seeded.ServiceName = QStringLiteral("Bench %1").arg(s);
            seeded.InfoSourceType = 0;
            seeded.CastrelTCPControlPort = numbers.At(s - 1);
            seeded.InstantUpdate = true;
            seeded.AddHTTPOutput(HttpOutputFor(silent.serverPort()));
        });
    }
    Znt znt(installation);
    if (!znt.Start()) {
        state.SkipWithError("znt did not start");
        return;
    }
    std::vector<std::unique_ptr<Controller>> controllers;
    for (int s = 1; s <= serviceCount; ++s) {
        controllers.push_back(std::make_unique<Controller>());
        if (!controllers.back()->LogOn(numbers.At(s - 1), QStringLiteral("Castrel"),
                                       QStringLiteral("Bench %1").arg(s))) {
            state.SkipWithError(qPrintable(controllers.back()->Error()));
            return;
        }
    }
    Bench::RunEvents(1000); // the start settles
    for (auto _ : state) {
        if (waiting) {
            for (auto& controller : controllers)
                controller->Send("SET_CURRENT_ITEM ItemName=Waiting ItemType=7");
            Bench::RunEvents(300); // every request has gone out
        }
        const double before = Bench::CpuSeconds(znt.Process().ProcessId());
        Bench::RunEvents(kMeasureMs);
        const double used = Bench::CpuSeconds(znt.Process().ProcessId()) - before;
        state.SetIterationTime(used);
        state.counters["cpu_s_per_4s"] = used;
    }
    znt.Stop();
}

} // namespace

BENCHMARK(CpuWhileWaiting)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK(MessageToFiles)
    ->Args({1, 1})
    ->Args({20, 6})
    ->Iterations(kMessages)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    return Bench::RunWithQt(argc, argv);
}
