#include "sources/TemplateEngine.h"

#include "core/FileHelpers.h"
#include "sources/TemplatePasses.h"
#include "sources/TemplateSlots.h"

QString ExpandTemplate(const QString& templateText, const clsZNTService& service,
                       const QString& simpleText, QStringList& files, bool urlEncode) {
    // Conditions are decided on the format text as written, before any tag
    // is replaced; tags of the kept sections are expanded afterwards.
    TemplateSlots itemSlots(service);
    const QString sectionsResolved = TemplatePasses::ResolveSections(templateText, itemSlots);
    return TemplatePasses::ExpandTags(sectionsResolved, itemSlots, simpleText, files, urlEncode);
}

void AddUniqueFileToList(QStringList& files, const QString& path, bool compareFullPath) {
    const auto key = [compareFullPath](const QString& entry) {
        return (compareFullPath ? entry : GetFileNamePart(entry)).toLower();
    };
    const QString wanted = key(path);
    for (const QString& entry : files) {
        if (key(entry) == wanted)
            return;
    }
    files.append(path);
}
