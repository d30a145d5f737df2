#include "service/ServiceWindowCore.h"

#include "sources/Dallet50Reader.h"
#include "sources/Dallet51Reader.h"
#include "sources/GenericTextReader.h"

#include <QFileInfo>
#include <QPointer>

#include <algorithm>

// The now-playing file poll: a file with a new modification time is read
// with the reader of the service's source kind, its items go into the
// current and next slots, and the outputs are pushed in full.

namespace {

bool ReadInfoFile(qint32 sourceType, const QString& path, ItemInfoList& items) {
    switch (sourceType) {
    case 11:
        return ReadDallet50File(path, items);
    case 12:
        return ReadDallet51File(path, items);
    case 51:
        return ReadGenericTextFile(path, items, false);
    default:
        return false;
    }
}

// Dallet 5.1 and generic text files list the next items; a Dallet 5.0 file
// names the current item only.
bool CarriesNextItems(qint32 sourceType) {
    return sourceType == 12 || sourceType == 51;
}

} // namespace

void ServiceWindowCore::tmrCheckInfoFile_Timer() {
    const QString path = m_service->InfoSourceFileName;
    if (path.isEmpty())
        return;
    const QFileInfo file(path);
    if (!file.isFile())
        return;
    const QDateTime modified = file.lastModified();
    if (!modified.isValid() || modified == m_lastInfoFileTime)
        return;
    const qint32 sourceType = m_service->InfoSourceType;
    m_lastInfoFileTime = modified;
    m_lastInfoFileName = path;
    m_lastInfoFileType = sourceType;
    ItemInfoList items;
    if (!ReadInfoFile(sourceType, path, items))
        return;

    const QPointer<ServiceWindowCore> self(this);
    int lastNext = 0;
    for (qsizetype k = 0; k < items.size() && self; ++k) {
        const ItemInfoPtr& item = items[k];
        if (!item)
            continue;
        if (k == 0) {
            SetCurrentItem(item.get(), false);
        } else {
            SetNextItem(item.get(), false);
            lastNext = std::max(lastNext, int(item->ItemIndexNumber));
        }
    }
    if (!self)
        return;
    // Next items the file no longer names are emptied, so none stays stale;
    // a file without next items leaves those entered by other means alone.
    if (CarriesNextItems(sourceType))
        EmptyNextSlotsFrom(lastNext + 1);

    UpdateItemsList();
    m_information.Stamp();
    StatusBar1.SetText(QStringLiteral("information"),
                       QStringLiteral("Information Update recieved, Updating.."));
    UpdateOutputs(true);
}
