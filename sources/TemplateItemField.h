#pragma once

#include <QString>
#include <QStringView>

class clsZNTItemInfo;

// An item's element by name, as clsZNTItemInfo::GetElementByName gives it
// with ResolveCodesIntoHuman set. Text fields named in ASCII are read in
// place from the record (templates name hundreds of them per page); every
// other name goes to GetElementByName, upper-cased first with upperCased (as
// conditions ask for it). The item must outlive the value.
class TemplateItemElement {
public:
    TemplateItemElement(const clsZNTItemInfo& item, QStringView name, bool upperCased = false);

    QStringView View() const { return m_field ? QStringView(*m_field) : QStringView(m_owned); }

private:
    const QString* m_field = nullptr;
    QString m_owned;
};
