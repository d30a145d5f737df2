#include "platform/FolderNames.h"

#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QMutex>

#include <ctime>
#include <utility>

#include <sys/stat.h>

namespace {

// A folder's modification time tells that its entries changed only when
// the change came later than the time's resolution: file systems keep it
// in steps of up to two seconds. A listing made while the folder's time is
// that recent is not kept, since a change right after it could leave the
// time as it was.
constexpr qint64 kTimeStepNs = 2'000'000'000;
// More folders or names than this are not remembered at once; the cache
// starts afresh.
constexpr qsizetype kMaxFolders = 64;
constexpr qsizetype kMaxNames = 250'000;

// A folder is known by its device and inode, so that a relative name
// follows the current folder and a folder replaced by another is listed anew.
using FolderId = std::pair<quint64, quint64>;

struct FolderState {
    FolderId id;
    qint64 modifiedNs = 0;
};

struct Listing {
    qint64 modifiedNs = 0;
    // Case-folded name to the entry's own name.
    QHash<QString, QString> names;
};

qint64 Nanoseconds(const timespec& time) {
    return qint64(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

bool StateOf(const QString& folder, FolderState& state) {
    struct stat info = {};
    if (::stat(QFile::encodeName(folder).constData(), &info) != 0 || !S_ISDIR(info.st_mode))
        return false;
    state.id = {quint64(info.st_dev), quint64(info.st_ino)};
    state.modifiedNs = Nanoseconds(info.st_mtim);
    return true;
}

qint64 NowNs() {
    timespec now = {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return Nanoseconds(now);
}

QHash<QString, QString> ListNames(const QString& folder) {
    QHash<QString, QString> names;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        it.next();
        const QString entry = it.fileName();
        const QString folded = entry.toCaseFolded();
        const auto found = names.find(folded);
        if (found == names.end())
            names.insert(folded, entry);
        else if (entry.compare(found.value()) < 0)
            found.value() = entry;
    }
    return names;
}

} // namespace

namespace FolderNames {

QString find(const QString& folder, const QString& name) {
    static QMutex mutex;
    static QHash<FolderId, Listing> cache;

    const QString path = folder.isEmpty() ? QStringLiteral(".") : folder;
    const QString key = name.toCaseFolded();
    // The time is taken before the folder is looked at: a change after it
    // gives the folder a time at least this late.
    const qint64 now = NowNs();
    FolderState state;
    if (!StateOf(path, state))
        return QString();

    const QMutexLocker lock(&mutex);
    const auto cached = cache.constFind(state.id);
    if (cached != cache.constEnd() && cached->modifiedNs == state.modifiedNs)
        return cached->names.value(key);

    Listing listing{state.modifiedNs, ListNames(path)};
    const QString entry = listing.names.value(key);
    cache.remove(state.id);
    if (now - state.modifiedNs >= kTimeStepNs && listing.names.size() <= kMaxNames) {
        qsizetype names = listing.names.size();
        for (const Listing& kept : std::as_const(cache))
            names += kept.names.size();
        if (cache.size() >= kMaxFolders || names > kMaxNames)
            cache.clear();
        cache.insert(state.id, std::move(listing));
    }
    return entry;
}

} // namespace FolderNames
