#pragma once

// Shared pieces of the fuzz targets.
#include "platform/Cp1252.h"
#include "platform/TolvaneHome.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace Fuzz {

// Ends the run as a crash, so that the fuzzer keeps the input.
[[noreturn]] inline void Fail(const char* what) {
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

inline QByteArray Bytes(const uint8_t* data, size_t size) {
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

// Bytes from outside are windows-1252 text.
inline QString Text(const QByteArray& bytes) {
    return Cp1252::decode(bytes);
}

// A private installation root for the whole run, so that no target reads or
// writes the user's settings, logs or INI files. Call once at start.
inline const QTemporaryDir& UsePrivateHome() {
    static QTemporaryDir home;
    static const bool ready = [] {
        if (!home.isValid())
            return false;
        qputenv("TOLVANE_HOME", QFile::encodeName(home.path()));
        return TolvaneHome::ensure();
    }();
    if (!ready)
        Fail("no private TOLVANE_HOME");
    return home;
}

// Replaces the file's content; a run that cannot write its input tests nothing.
inline void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        Fail("cannot write the input file");
}

// The file's whole content; a run that cannot read its output tests nothing.
inline QByteArray ReadFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        Fail("cannot read the file back");
    return file.readAll();
}

// The file in the private installation root that each input of the run is
// written to before the target reads it.
class InputFile {
public:
    explicit constexpr InputFile(const char* name) : m_name(name) {}

    QString Path() const { return UsePrivateHome().filePath(QString::fromLatin1(m_name)); }
    // Replaces the file's content with the input; gives the file's path.
    QString Write(const uint8_t* data, size_t size) const {
        const QString path = Path();
        WriteFile(path, Bytes(data, size));
        return path;
    }

private:
    const char* m_name;
};

} // namespace Fuzz
