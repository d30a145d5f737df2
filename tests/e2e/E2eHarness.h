#pragma once

#include "ControlNumbers.h"
#include "core/Service.h"
#include "platform/SettingsStore.h"

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <vector>

// The end-to-end harness: runs the built programs as a station would, on an
// installation root of the test's own, and looks at them only from outside
// (files, peers on 127.0.0.1, the settings database between runs).
//
// Every wait is bounded; every process started here is killed when its
// object goes, whatever the test's outcome.
namespace e2e {

// The longest any single wait of the suite lasts.
constexpr int kWaitMs = 30000;

// Processes events and polls `condition` until it holds or `limitMs` passed.
bool WaitUntil(const std::function<bool()>& condition, int limitMs = kWaitMs);

// Paths of the built programs (set by the build).
QString ZntPath();
QString LumacastPath();
QString VidascopePath();

// A private installation root: TOLVANE_HOME for the programs, with the
// settings database they read. The test seeds settings through the
// system's own service and output classes.
class Installation {
public:
    Installation();
    ~Installation();
    Installation(const Installation&) = delete;
    Installation& operator=(const Installation&) = delete;

    bool IsValid() const { return m_root.isValid(); }
    QString Root() const { return m_root.path(); }
    QString Path(const QString& name) const { return m_root.filePath(name); }

    // Opens service `number` in the settings database, lets `fill` set its
    // fields and add its outputs, and stores it; raises "NumberServices" to
    // at least `number`. Only while no program runs on this root.
    void SeedService(qint16 number, const std::function<void(clsZNTService&)>& fill);
    // Sets "NumberServices": services seeded beyond it keep their settings
    // but get no window at start.
    void SeedNumberServices(qint32 count);
    // Writes one string value under HKEY_LOCAL_MACHINE.
    void SeedString(const QString& key, const QString& name, const QString& value);
    // Makes serial port COM`number` lead to `device`.
    void SeedSerialPort(int number, const QString& device);

    // Every key and value under "Software\Tolvane\ZNT" with its type and
    // bytes, as text (equal texts: equal settings).
    QString ZntSettings() const;

    // The environment the programs run in: this root, a private temporary
    // folder (so that their previous-copy check sees only copies on this
    // root) and the offscreen display unless `display` names an X display.
    QProcessEnvironment Environment(const QString& display = QString()) const;

    // Today's program log of a program ("znt", "lumacast"); empty when none.
    QString ProgramLog(const QString& program) const;

private:
    // The settings database, opened for one seeding or reading step.
    std::unique_ptr<SettingsStore> OpenStore() const;

    QTemporaryDir m_root;
};

// One running program. Stop() asks it to end the orderly way (SIGTERM);
// the destructor kills what still runs.
class Program {
public:
    Program() = default;
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // Starts `path` with `arguments`; its output goes to `logFile`.
    bool Start(const QString& path, const QStringList& arguments,
               const QProcessEnvironment& environment, const QString& logFile);
    bool IsRunning() const { return m_process.state() != QProcess::NotRunning; }
    // SIGTERM, then waits (bounded) for the end; true when it ended by itself
    // with exit code 0.
    bool Stop(int limitMs = kWaitMs);
    // SIGTERM only.
    void Terminate();
    // Waits (bounded) for the end; true when it ended with exit code 0.
    bool WaitForEnd(int limitMs = kWaitMs);
    // Once it has ended: whether it returned by itself (no signal ended
    // it, nor a kill after a wait ran out), and with which exit code.
    bool EndedByItself() const { return m_process.exitStatus() == QProcess::NormalExit; }
    int ExitCode() const { return m_process.exitCode(); }
    void Kill();
    qint64 ProcessId() const { return m_process.processId(); }
    // Resident memory in kB (VmRSS), 0 when unknown.
    qint64 ResidentKb() const;

private:
    QProcess m_process;
};

// A playout controller on a service's control port, speaking the
// network-control protocol over a plain socket (lines end with CR).
class Controller {
public:
    // Connects to 127.0.0.1:6900 + controlNumber (retrying while the program
    // starts), takes control as `name` and waits for the service's
    // "GET_INFORMATION"; then checks with "STATUS?" that the port belongs to
    // the service called `serviceName`. False (with Error()) on any failure.
    bool LogOn(int controlNumber, const QString& name, const QString& serviceName);
    // Only connects to 127.0.0.1:6900 + controlNumber, as a playout does that
    // logs on within what it sends next.
    bool ConnectTo(int controlNumber);
    // Closes the connection at once; what was sent still goes out.
    void Close() { m_socket.disconnectFromHost(); }
    QString Error() const { return m_error; }

    // Sends one message with its CR.
    bool Send(const QByteArray& message);
    // Sends bytes as they are, in one write, and waits until they left.
    bool SendRaw(const QByteArray& bytes);

    // Lines received so far (CR removed).
    QStringList Lines();

private:
    bool Connect(int port);
    void ReadLines();

    QTcpSocket m_socket;
    QByteArray m_buffer;
    QStringList m_lines;
    QString m_error;
};

// The first lines of a sanitizer's report in a program's output; "" when
// there is none.
QString SanitizerReport(const QString& output);

// The whole content of a file; "<missing>" when it cannot be read.
QByteArray ReadFile(const QString& path);
bool WriteFile(const QString& path, const QByteArray& bytes);

// znt on an installation root, offscreen, its output in "znt.out" there.
// Whether its services answer is for the test to wait for (Controller).
class Znt {
public:
    explicit Znt(Installation& installation) : m_installation(installation) {}
    // `extra`: variables added to the installation's environment.
    bool Start(const QStringList& arguments = {},
               const QProcessEnvironment& extra = QProcessEnvironment());
    bool Stop() { return m_program.Stop(); }
    Program& Process() { return m_program; }
    QString Output() const;

private:
    Installation& m_installation;
    Program m_program;
};

// One station: an installation root with service 1 on a leased control
// number, znt running on it and a controller holding its control port. The
// typical case seeds, starts, sends and then looks at a peer:
//     Station station;
//     station.Seed([&](clsZNTService& service) { service.AddFileOutput(...); });
//     QVERIFY2(station.Start(), qPrintable(station.Error()));
//     station.controller.Send("SET_CURRENT_ITEM ItemName=Hello");
class Station {
public:
    Station();

    // Seeds service 1: a unique name, the leased control number, instant
    // updates; `outputs` adds the outputs (and may change the rest).
    void Seed(const std::function<void(clsZNTService&)>& outputs);
    // Starts znt and logs the controller on; false with Error() otherwise.
    // When another program took the control port first, znt is stopped and
    // started again on another control number (a few times at most).
    // `extra`: variables added to znt's environment.
    bool Start(const QStringList& arguments = {},
               const QProcessEnvironment& extra = QProcessEnvironment());
    int ControlNumber() const { return m_numbers->Count() > 0 ? m_numbers->At(0) : 0; }
    // Ends znt the orderly way; false when it did not end cleanly.
    bool Stop() { return znt.Stop(); }
    QString Error() const { return m_error; }
    QString ServiceName() const { return m_serviceName; }
    QString Path(const QString& name) const { return installation.Path(name); }

    Installation installation;
    Znt znt{installation};
    Controller controller;

private:
    bool TryStart(const QStringList& arguments, const QProcessEnvironment& extra);
    void StoreControlNumber();

    std::unique_ptr<ControlNumbers> m_numbers = std::make_unique<ControlNumbers>(1);
    QString m_serviceName;
    QString m_error;
};

// The settings of service `number` (or of one of its subkeys, with theirs)
// in the text of Installation::ZntSettings().
QString ServiceSettings(const QString& all, int number, const QString& subkey = QString());
// The stored number of outputs of a kind ("NumberOutputs" of its subkey).
int OutputCount(const QString& settings, int service, const QString& subkey);

// A File output writing template `source` to `destination`.
OutputPtr FileOutputFor(const QString& source, const QString& destination);

} // namespace e2e
