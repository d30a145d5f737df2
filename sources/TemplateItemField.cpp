#include "sources/TemplateItemField.h"

#include "core/ItemFields.h"
#include "core/ItemInfo.h"

#include <array>
#include <vector>

namespace {

char16_t foldAscii(char16_t c) {
    return (c >= u'A' && c <= u'Z') ? char16_t(c + (u'a' - u'A')) : c;
}

// The first, middle and last characters of a name, ASCII letters folded to
// lower case, packed into one number: names that differ there differ,
// whatever their letter case.
quint64 fingerprint(QStringView name) {
    const qsizetype size = name.size();
    return quint64(foldAscii(name[0].unicode())) |
           quint64(foldAscii(name[size / 2].unicode())) << 16 |
           quint64(foldAscii(name[size - 1].unicode())) << 32;
}

struct TextField {
    QString name; // lower case
    quint64 key;
    QString clsZNTItemInfo::*field;
};

constexpr qsizetype LongestName = 40;
using FieldsByLength = std::array<std::vector<TextField>, LongestName + 1>;

// The record's text fields by the length of their names, except names the
// element lookup treats as picture names.
const FieldsByLength& textFields() {
    static const FieldsByLength fields = [] {
        FieldsByLength byLength;
        for (const ItemTextField& text : ItemTextFields()) {
            const QString name = QString::fromLatin1(text.name);
            if (!name.isEmpty() && name.size() <= LongestName &&
                !name.startsWith(QLatin1String("picturefilename")))
                byLength[name.size()].push_back({name, fingerprint(name), text.field});
        }
        return byLength;
    }();
    return fields;
}

// Equal ignoring the case of ASCII letters; lower is all lower case and as
// long as name.
bool equalsAsciiFolded(QStringView name, QStringView lower) {
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (foldAscii(name[i].unicode()) != lower[i].unicode())
            return false;
    }
    return true;
}

const QString* findTextField(const clsZNTItemInfo& item, QStringView name) {
    if (name.isEmpty() || name.size() > LongestName)
        return nullptr;
    const quint64 key = fingerprint(name);
    for (const TextField& text : textFields()[name.size()]) {
        if (text.key == key && equalsAsciiFolded(name, text.name))
            return &(item.*text.field);
    }
    return nullptr;
}

} // namespace

TemplateItemElement::TemplateItemElement(const clsZNTItemInfo& item, QStringView name,
                                         bool upperCased)
    : m_field(findTextField(item, name)) {
    if (!m_field)
        m_owned =
            item.GetElementByName(upperCased ? name.toString().toUpper() : name.toString(), true);
}
