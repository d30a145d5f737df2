// One update run of a Web output against a real FTP server on 127.0.0.1
// (Debian's pyftpdlib): log-on, the page uploaded under its temporary name
// and renamed over the published one, log-off. Every run is timed on its own,
// so that a stall in some runs shows in the high percentiles and the longest
// run, not only in the mean.
#include "BenchSupport.h"
#include "core/FileHelpers.h"
#include "core/ItemInfo.h"
#include "core/OutputFactory.h"
#include "core/OutputTypes.h"
#include "core/Registry.h"
#include "core/Service.h"
#include "outputs/StandardOutputKinds.h"
#include "outputs/WebOutput.h"
#include "platform/SettingsStore.h"
#include "sources/RichTextBuffer.h"
#include "tests/support/FtpTestServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

const QByteArray kPage = "<html>\r\n<head><title>Now playing</title></head>\r\n"
                         "<body><h1><ZNT_NOW_ITEMNAME></h1><p><ZNT_NOW_ARTISTS></p></body>\r\n"
                         "</html>\r\n";

// A private installation root with service 1 holding one Web output that
// publishes one page to the FTP server.
class WebRun {
public:
    bool Open() {
        qputenv("TOLVANE_HOME", m_home.path().toLocal8Bit());
        m_store = std::make_unique<SettingsStore>(m_home.filePath(QStringLiteral("settings.db")));
        SettingsStore::setInstance(m_store.get());
        RegisterStandardOutputKinds(m_factory);
        QDir(m_home.path()).mkpath(QStringLiteral("ftproot/pages"));
        const QString source = m_home.filePath(QStringLiteral("now.htm"));
        QFile page(source);
        if (!page.open(QIODevice::WriteOnly) || page.write(kPage) != kPage.size())
            return false;
        page.close();
        if (!m_server.start())
            return false;

        const auto set = [](const QString& name, const QString& value) {
            SaveRegistryString(HKEY_LOCAL_MACHINE,
                               QStringLiteral("Software\\Tolvane\\ZNT\\Service1\\Web"), name, value,
                               QString());
        };
        set(QStringLiteral("NumberOutputs"), QStringLiteral("1"));
        set(QStringLiteral("Output1.NumberFiles"), QStringLiteral("1"));
        set(QStringLiteral("Output1.SourceFileName1"), source);
        set(QStringLiteral("Output1.DestinationFileName1"), QStringLiteral("pages/now.htm"));
        set(QStringLiteral("FTPServerName1"), QStringLiteral("127.0.0.1"));
        set(QStringLiteral("FTPServerPort1"), QString::number(m_server.port()));
        set(QStringLiteral("FTPUsername1"), m_server.user());
        set(QStringLiteral("FTPPassword1"), ScramblePassword(m_server.password(), true));

        m_service = std::make_unique<clsZNTService>(m_factory);
        m_service->SetServiceNumber(1);
        m_output = dynamic_cast<clsZNTWebOutput*>(m_service->WebOutput(1).get());
        if (m_output == nullptr)
            return false;
        m_output->StartOutput(&m_pageBox);
        return true;
    }

    ~WebRun() {
        m_service.reset();
        SettingsStore::setInstance(nullptr);
    }

    // One update run for a new current item; true when the page went up.
    bool Run(int number) {
        clsZNTItemInfo item;
        item.ItemName = QStringLiteral("Song %1").arg(number);
        item.Artists = QStringLiteral("The Band");
        item.ItemType = 7;
        m_service->SetCurrentItem(item);
        m_service->UpdateOutputType(OutputTypeWeb);
        // The run goes on from the event loop until its sends have ended.
        QElapsedTimer limit;
        limit.start();
        while (m_service->Sending() && limit.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        return m_output->Status() == 4;
    }

private:
    QTemporaryDir m_home;
    FtpTestServer m_server{m_home.filePath(QStringLiteral("ftproot")),
                           m_home.filePath(QStringLiteral("ftp.log"))};
    std::unique_ptr<SettingsStore> m_store;
    OutputFactory m_factory;
    RichTextBuffer m_pageBox;
    std::unique_ptr<clsZNTService> m_service;
    clsZNTWebOutput* m_output = nullptr;
};

void BM_WebOutputRunToLocalFtpServer(benchmark::State& state) {
    WebRun web;
    if (!web.Open()) {
        state.SkipWithError("the web output or the FTP server could not be set up");
        return;
    }
    web.Run(0); // the first run creates the page
    std::vector<double> runsMs;
    int number = 1;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        const bool published = web.Run(number++);
        runsMs.push_back(double(clock.nsecsElapsed()) / 1e6);
        if (!published) {
            state.SkipWithError("a run did not publish its page");
            return;
        }
    }
    state.counters["median_ms"] = Bench::Percentile(runsMs, 0.5);
    state.counters["p95_ms"] = Bench::Percentile(runsMs, 0.95);
    state.counters["max_ms"] = Bench::Percentile(runsMs, 1.0);
}
BENCHMARK(BM_WebOutputRunToLocalFtpServer)->Iterations(100)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return Bench::RunWithQt(argc, argv);
}
