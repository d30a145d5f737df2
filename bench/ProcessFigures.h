// What the benchmarks read of a running program from outside (/proc), and
// the way they let their own event loop run meanwhile.
#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QThread>

#include <unistd.h>

namespace Bench {

// The processor time (user and system) process `pid` has used so far, in
// seconds.
inline double CpuSeconds(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = stat.readAll();
    // The fields after the command's closing parenthesis; utime and stime
    // are the 12th and 13th of them.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return 0;
    return double(fields[11].toLongLong() + fields[12].toLongLong()) / double(sysconf(_SC_CLK_TCK));
}

// A "kB" line of /proc/<pid>/status ("VmRSS", "VmHWM"); 0 when unknown.
inline qint64 StatusKb(qint64 pid, const QByteArray& field) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray start = field + ':';
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(start))
            return line.mid(start.size()).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

// Lets the event loop run for `ms` (peers of the benchmark's own answer).
inline void RunEvents(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(10);
    }
}

} // namespace Bench
