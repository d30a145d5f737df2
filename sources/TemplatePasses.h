#pragma once

#include <QString>
#include <QStringList>

class TemplateSlots;

// The two passes of the template engine. Each copies its input, replacing
// the constructs it resolves; what it inserts is never scanned again.
namespace TemplatePasses {

// Pass 1: every "[" section is replaced by its content, by its text when its
// condition holds, or by nothing.
QString ResolveSections(const QString& text, TemplateSlots& itemSlots);

// Pass 2: every "<ZNT" tag is replaced by its value.
QString ExpandTags(const QString& text, TemplateSlots& itemSlots, const QString& simpleText,
                   QStringList& files, bool urlEncode);

} // namespace TemplatePasses
