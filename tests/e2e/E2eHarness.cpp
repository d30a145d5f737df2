/*
 * Provides what an end-to-end test needs around a real znt process: a directory of its own with a
 * seeded settings store, the child process, and a TCP controller that logs on to it. The order
 * matters: settings are seeded first, the program is then started with an environment that points
 * to that directory, and the controller connects last. Station runs through this whole path and
 * tries again with another control number when the port turns out to belong to another program.
 * The free functions near the end cut exported settings and program output down to the part a test
 * wants to compare.
 */
#include "E2eHarness.h"

#include "core/Registry.h"
#include "outputs/FileOutput.h"
#include "outputs/FileParameters.h"
#include "outputs/StandardOutputKinds.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QThread>

#include <csignal>

namespace e2e {

namespace {

const QString kZntKey = QStringLiteral("Software\\Tolvane\\ZNT");
// Used twice per turn of WaitUntil, as the limit for handling events and as the sleep after it.
constexpr int kPollMs = 5;

// Makes the store the program-wide one for the guard's lifetime.
class StoreInUse {
public:
    // Keeps just the address, so the store has to outlive the guard.
    explicit StoreInUse(SettingsStore& store) { SettingsStore::setInstance(&store); }
    // Goes back to no store at all and not to an earlier one, so two guards must not overlap.
    ~StoreInUse() { SettingsStore::setInstance(nullptr); }
};

} // namespace

// The condition is tested before the time, so one that already holds succeeds even with a limit of
// 0, and it gets a last test after the final sleep. A condition that blocks by itself can run past
// the limit.
bool WaitUntil(const std::function<bool()>& condition, int limitMs) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > limitMs)
            return false;
        // Sockets and child processes report through the event loop, so without this turn a
        // condition that waits for incoming bytes might never come true.
        QCoreApplication::processEvents(QEventLoop::AllEvents, kPollMs);
        // processEvents() returns at once when nothing is pending; the sleep keeps the loop from
        // using a whole processor.
        QThread::msleep(kPollMs);
    }
    return true;
}

QString ZntPath() {
    // The build passes the path in as a macro, so the tests run the program of their own build.
    return QStringLiteral(ZNT_E2E_ZNT_PATH);
}

QString LumacastPath() {
    return QStringLiteral(ZNT_E2E_LUMACAST_PATH);
}

QString VidascopePath() {
    return QStringLiteral(ZNT_E2E_VIDASCOPE_PATH);
}

// Installation.

Installation::Installation() {
    QDir root(m_root.path());
    root.mkpath(QStringLiteral("tmp"));
    root.mkpath(QStringLiteral("run"));
    // This becomes XDG_RUNTIME_DIR, which has to be open to its owner alone.
    QFile::setPermissions(Path(QStringLiteral("run")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

Installation::~Installation() = default;

std::unique_ptr<SettingsStore> Installation::OpenStore() const {
    // Opens the same database file anew at each call; the caller owns the store and closes it by
    // letting the pointer go.
    return std::make_unique<SettingsStore>(Path(QStringLiteral("settings.db")));
}

// Fills a service object through the callback and lets it store itself, so the settings get the
// layout that the service's own code writes.
void Installation::SeedService(qint16 number, const std::function<void(clsZNTService&)>& fill) {
    auto store = OpenStore();
    // The service and GetRegistryLong are given no store and work on the program-wide one, so it
    // has to be set before either is used. It is declared after the store and thus goes first.
    StoreInUse inUse(*store);
    OutputFactory factory;
    RegisterStandardOutputKinds(factory);
    {
        clsZNTService service(factory);
        service.SetServiceNumber(number);
        fill(service);
        service.StoreServiceInformation();
    }
    const qint32 services =
        GetRegistryLong(HKEY_LOCAL_MACHINE, kZntKey, QStringLiteral("NumberServices"), 0);
    // The count is raised but never lowered here: seeding service 1 after service 3 leaves it at
    // 3.
    if (services < number)
        store->writeDWord(HKEY_LOCAL_MACHINE, kZntKey, QStringLiteral("NumberServices"), number);
}

void Installation::SeedNumberServices(qint32 count) {
    // Writes the count as given, so a test can also set one that does not fit the services stored.
    OpenStore()->writeDWord(HKEY_LOCAL_MACHINE, kZntKey, QStringLiteral("NumberServices"), count);
}

void Installation::SeedString(const QString& key, const QString& name, const QString& value) {
    OpenStore()->writeString(HKEY_LOCAL_MACHINE, key, name, value);
}

// Maps a port number to a device: number 3 is stored under the name "COM3".
void Installation::SeedSerialPort(int number, const QString& device) {
    SeedString(QStringLiteral("Software\\Tolvane\\SerialPorts"),
               QStringLiteral("COM%1").arg(number), device);
}

QString Installation::ZntSettings() const {
    return OpenStore()->exportRegedit4(HKEY_LOCAL_MACHINE, kZntKey);
}

QProcessEnvironment Installation::Environment(const QString& display) const {
    // Starts from the test's own environment, so that settings such as the search path still reach
    // the program.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TOLVANE_HOME"), Root());
    environment.insert(QStringLiteral("TMPDIR"), Path(QStringLiteral("tmp")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), Path(QStringLiteral("run")));
    if (display.isEmpty()) {
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // Without a display the program must not find the desktop of whoever runs the tests, so
        // the inherited variable is removed.
        environment.remove(QStringLiteral("DISPLAY"));
    } else {
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("DISPLAY"), display);
    }
    return environment;
}

QString Installation::ProgramLog(const QString& program) const {
    // The name contains the date at the time of this call. When there is no such log, the text is
    // ReadFile's "<missing>".
    const QString name = program + QDate::currentDate().toString(QStringLiteral(".yyyyMMdd")) +
                         QStringLiteral(".log");
    return QString::fromLatin1(ReadFile(Path(QStringLiteral("log/") + name)));
}

// Program.

Program::~Program() {
    // Makes sure that a test which ends early leaves no process running.
    Kill();
}

bool Program::Start(const QString& path, const QStringList& arguments,
                    const QProcessEnvironment& environment, const QString& logFile) {
    m_process.setProgram(path);
    m_process.setArguments(arguments);
    m_process.setProcessEnvironment(environment);
    // Both streams are appended to one file, so a restarted program adds to what the earlier run
    // wrote.
    m_process.setStandardOutputFile(logFile, QIODevice::Append);
    m_process.setStandardErrorFile(logFile, QIODevice::Append);
    m_process.start();
    return m_process.waitForStarted(kWaitMs);
}

bool Program::Stop(int limitMs) {
    Terminate();
    return WaitForEnd(limitMs);
}

void Program::Terminate() {
    if (IsRunning())
        m_process.terminate();
}

// True means that the program ended by itself with exit code 0; having to kill it, a crash or
// another exit code gives false.
bool Program::WaitForEnd(int limitMs) {
    // waitForFinished() also returns false for a process that has already ended, so IsRunning() is
    // asked first to keep that from looking like a timeout.
    if (IsRunning() && !m_process.waitForFinished(limitMs)) {
        Kill();
        return false;
    }
    return m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
}

void Program::Kill() {
    if (!IsRunning())
        return;
    m_process.kill();
    // Waits for the end as well, so that the QProcess is not destroyed while its child is still
    // running.
    m_process.waitForFinished(kWaitMs);
}

// Gives 0 when the status cannot be read, for example after the process has ended.
qint64 Program::ResidentKb() const {
    QFile status(QStringLiteral("/proc/%1/status").arg(m_process.processId()));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        // From "VmRSS:    1234 kB" the first six characters are cut, the rest is trimmed to "1234
        // kB", and the part before the blank gives 1234.
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

// Controller.

bool Controller::Connect(int port) {
    return WaitUntil(
        [&] {
            // Clears away the refused attempt before the next one; the program may not be
            // listening yet.
            m_socket.abort();
            m_socket.connectToHost(QStringLiteral("127.0.0.1"), quint16(port));
            return m_socket.waitForConnected(1000);
        },
        kWaitMs);
}

bool Controller::ConnectTo(int controlNumber) {
    // Control number 1 stands for port 6901 and 20 for port 6920.
    const int port = 6900 + controlNumber;
    // Lines from an earlier connection must go, or LogOn could take an old GET_INFORMATION for the
    // new grant.
    m_lines.clear();
    m_buffer.clear();
    if (!Connect(port)) {
        m_error = QStringLiteral("nothing answers on port %1").arg(port);
        return false;
    }
    // Set after connecting, when there is a native socket to apply it to. Small messages then
    // leave without being held back to be joined.
    m_socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    return true;
}

// Works in two steps, because being granted control does not yet show whose port it is: the status
// must also name the expected service.
bool Controller::LogOn(int controlNumber, const QString& name, const QString& serviceName) {
    const int port = 6900 + controlNumber;
    if (!ConnectTo(controlNumber))
        return false;
    if (!Send("NET_CONTROL_LOGON " + name.toLatin1() + " 0,0") ||
        !WaitUntil([&] { return Lines().contains(QStringLiteral("GET_INFORMATION")); })) {
        m_error = QStringLiteral("no control granted on port %1: %2")
                      .arg(port)
                      .arg(m_lines.join(QLatin1Char('|')));
        return false;
    }
    // Compared with whole lines, so the blanks before the colon have to match the program's status
    // text exactly.
    const QString expected = QStringLiteral("-Service Name       : ") + serviceName;
    if (!Send("STATUS?") || !WaitUntil([&] { return Lines().contains(expected); })) {
        m_error = QStringLiteral("port %1 belongs to another program: %2")
                      .arg(port)
                      .arg(m_lines.join(QLatin1Char('|')));
        return false;
    }
    return true;
}

bool Controller::Send(const QByteArray& message) {
    return SendRaw(message + '\r');
}

// Sends the bytes without adding an end mark, so a test can send part of a message or several at
// once.
bool Controller::SendRaw(const QByteArray& bytes) {
    if (m_socket.write(bytes) != bytes.size())
        return false;
    // Out now, not on the next turn of the event loop.
    m_socket.flush();
    // True means that the bytes were handed to the system, not that the program has read them.
    return WaitUntil([&] { return m_socket.bytesToWrite() == 0; });
}

// Returns what has come in since ConnectTo and not just the new lines, so a line seen once keeps
// matching.
QStringList Controller::Lines() {
    ReadLines();
    return m_lines;
}

void Controller::ReadLines() {
    m_buffer += m_socket.readAll();
    // A carriage return ends a line and line feeds are dropped, so both kinds of line end work
    // even when the pair is split between two reads.
    m_buffer.replace('\n', "");
    qsizetype end = 0;
    // Takes out complete lines and leaves the rest for the next read: "AB", return, "C" gives the
    // line "AB" and keeps "C".
    while ((end = m_buffer.indexOf('\r')) >= 0) {
        m_lines << QString::fromLatin1(m_buffer.left(end));
        m_buffer.remove(0, end + 1);
    }
}

// Returns up to 14 lines from the start of the line with the mark, or an empty string when there
// is none. The marks are tried in the order listed, so the first that occurs wins even if another
// stands earlier in the text.
QString SanitizerReport(const QString& output) {
    for (const char* mark : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer",
                             "runtime error:", "AddressSanitizer:DEADLYSIGNAL"}) {
        const qsizetype at = output.indexOf(QLatin1String(mark));
        if (at >= 0)
            return output.mid(output.lastIndexOf(QLatin1Char('\n'), at) + 1)
                .split(QLatin1Char('\n'))
                .mid(0, 14)
                .join(QLatin1Char('\n'));
    }
    return QString();
}

// Files.

QByteArray ReadFile(const QString& path) {
    QFile file(path);
    // The marker keeps a file that cannot be opened apart from one that is empty.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

bool WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

// Znt.

bool Znt::Start(const QStringList& arguments, const QProcessEnvironment& extra) {
    QProcessEnvironment environment = m_installation.Environment();
    // Added last, so a variable in extra overrides the installation's own.
    environment.insert(extra);
    return m_program.Start(ZntPath(), arguments, environment,
                           m_installation.Path(QStringLiteral("znt.out")));
}

QString Znt::Output() const {
    // Holds the output of earlier starts in this installation too, since Program::Start appends.
    return QString::fromLocal8Bit(ReadFile(m_installation.Path(QStringLiteral("znt.out"))));
}

// Station.

Station::Station()
    : m_serviceName(
          QStringLiteral("E2E Station %1").arg(QRandomGenerator::global()->bounded(1000000))) {}

void Station::Seed(const std::function<void(clsZNTService&)>& outputs) {
    installation.SeedService(1, [&](clsZNTService& service) {
        service.ServiceName = m_serviceName;
        service.InfoSourceType = 0;
        service.CastrelTCPControlPort = ControlNumber();
        service.InstantUpdate = true;
        // Runs after the fixed settings, so a test can override them as well as add outputs.
        outputs(service);
    });
}

void Station::StoreControlNumber() {
    // Stores the number in effect at the time of the call, so a new one has to be drawn before
    // this.
    installation.SeedService(
        1, [&](clsZNTService& service) { service.CastrelTCPControlPort = ControlNumber(); });
}

bool Station::Start(const QStringList& arguments, const QProcessEnvironment& extra) {
    constexpr int kAttempts = 3;
    for (int attempt = 1; attempt <= kAttempts; ++attempt) {
        // Success leaves the error empty and returns true. If the program is not running, another
        // number would not help and the error stands. What remains is a running program that could
        // not be logged on to, and that case is tried again.
        if (TryStart(arguments, extra) || !znt.Process().IsRunning())
            return m_error.isEmpty();
        // Another program holds the port: a fresh number, stored, and again.
        znt.Stop();
        // The new object is built while the old one still exists; the old one is destroyed by the
        // assignment.
        m_numbers = std::make_unique<ControlNumbers>(1);
        StoreControlNumber();
    }
    return false;
}

bool Station::TryStart(const QStringList& arguments, const QProcessEnvironment& extra) {
    m_error.clear();
    // Zero means that no number could be had, so the program is not started at all.
    if (ControlNumber() == 0) {
        m_error = QStringLiteral("no free control number (ports 6901 to 6920)");
        return false;
    }
    if (!znt.Start(arguments, extra)) {
        m_error = QStringLiteral("znt did not start");
        return false;
    }
    if (!controller.LogOn(ControlNumber(), QStringLiteral("Castrel"), m_serviceName)) {
        // Adds the program's own output, which often says why it did not answer.
        m_error = controller.Error() + QStringLiteral("\nznt said: ") + znt.Output();
        return false;
    }
    return true;
}

QString ServiceSettings(const QString& all, int number, const QString& subkey) {
    QString head = QString("[HKEY_LOCAL_MACHINE\\Software\\Tolvane\\ZNT\\Service%1").arg(number);
    if (!subkey.isEmpty())
        head += "\\" + subkey;
    QStringList lines;
    bool inside = false;
    for (const QString& line : all.split('\n')) {
        // Each section head decides anew whether the lines after it belong. The closing bracket or
        // backslash after the head keeps Service1 from matching Service10, while subkeys of
        // Service1 are included.
        if (line.startsWith('['))
            inside = line.startsWith(head + "]", Qt::CaseInsensitive) ||
                     line.startsWith(head + "\\", Qt::CaseInsensitive);
        if (inside)
            lines << line;
    }
    return lines.join('\n');
}

// Gives 0 both when the section is absent and when it has no count.
int OutputCount(const QString& settings, int service, const QString& subkey) {
    const QString head = QString("[HKEY_LOCAL_MACHINE\\Software\\Tolvane\\ZNT\\Service%1\\%2]")
                             .arg(service)
                             .arg(subkey);
    const qsizetype at = settings.indexOf(head, 0, Qt::CaseInsensitive);
    if (at < 0)
        return 0;
    // Accepts the count as a hexadecimal dword or as a quoted decimal text: dword:0000000a and
    // "10" both give 10.
    const QRegularExpression count("\"NumberOutputs\"=(?:dword:([0-9a-f]{8})|\"([0-9]+)\")",
                                   QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match =
        count.match(settings.mid(at, settings.indexOf("\n[", at + 1) - at));
    if (!match.hasMatch())
        return 0;
    // The first group is empty when the text form matched, which decides between base 10 and base
    // 16.
    return match.captured(1).isEmpty() ? match.captured(2).toInt()
                                       : match.captured(1).toInt(nullptr, 16);
}

// Builds a file output with a single file, ready to be added to a service inside a seeding
// callback.
OutputPtr FileOutputFor(const QString& source, const QString& destination) {
    auto output = std::make_shared<clsZNTFileOutput>();
    auto file = std::make_shared<clsFileParameters>();
    file->SetSourceFileName(source);
    file->SetDestinationFileName(destination);
    output->AddUpdateFile(file);
    return output;
}

} // namespace e2e
