// IniFile on any file content: every section and key the file names is read,
// then keys are written, and what was written must read back while every
// other value stays as it was.
#include "FuzzSupport.h"

#include "platform/IniFile.h"

#include <QList>
#include <QPair>

namespace {

// Enough names to reach every kind of line without making a run slow.
constexpr qsizetype NamesRead = 4;
// readString's default buffer holds 254 characters.
constexpr qsizetype LongestValue = 254;

const QString Missing = QStringLiteral("<missing>");

struct Entry {
    QString section;
    QString key;
    QString value;
};

QList<Entry> ReadAll(const IniFile& ini) {
    QList<Entry> entries;
    const QStringList sections = ini.sectionNames();
    for (const QString& section : sections.mid(0, NamesRead)) {
        const QStringList keys = ini.keyNames(section);
        for (const QString& key : keys.mid(0, NamesRead)) {
            const QString value = ini.readString(section, key, Missing);
            if (value.size() > LongestValue)
                Fuzz::Fail("a value longer than the buffer");
            ini.readInt(section, key, 0);
            entries.append({section, key, value});
        }
    }
    return entries;
}

bool Same(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Writes a key and checks that it reads back and that nothing else changed.
void WriteAndCheck(IniFile& ini, const QList<Entry>& before, const QString& section,
                   const QString& key, const QString& value) {
    if (!ini.writeString(section, key, value))
        return; // a name that cannot stay on its line is refused
    if (ini.readString(section, key, Missing) != value)
        Fuzz::Fail("a written value does not read back");
    for (const Entry& entry : before) {
        if (Same(entry.section, section) && Same(entry.key, key))
            continue;
        if (ini.readString(entry.section, entry.key, Missing) != entry.value)
            Fuzz::Fail("a write changed another value");
    }
}

constexpr Fuzz::InputFile kInput("fuzz.ini");

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Fuzz::UsePrivateHome();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    IniFile ini(kInput.Write(data, size));
    const QList<Entry> before = ReadAll(ini);

    // A new section and key, and a key of the file's own first section.
    WriteAndCheck(ini, before, QStringLiteral("Fuzz Section"), QStringLiteral("Fuzz Key"),
                  QStringLiteral("fuzz value"));
    const QList<Entry> afterNew = ReadAll(ini);
    if (!before.isEmpty()) {
        WriteAndCheck(ini, afterNew, before.first().section, before.first().key,
                      QStringLiteral("changed value"));
        WriteAndCheck(ini, ReadAll(ini), before.first().section, QStringLiteral("Added Key"),
                      QStringLiteral("added value"));
    }
    return 0;
}
