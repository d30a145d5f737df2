/*
 * Empties Qt's stack of override cursors into a list on construction and pushes the list back on
 * destruction.
 */
#include "core/NormalPointer.h"

#include <QGuiApplication>

namespace {

bool HasPointer() {
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

} // namespace

NormalPointer::NormalPointer() {
    if (!HasPointer())
        return;
    while (const QCursor* pointer = QGuiApplication::overrideCursor()) {
        // Copied before the restore, which ends what the pointer refers to; prepending leaves the
        // innermost cursor last, so it is pushed last and shows again.
        m_taken.prepend(*pointer);
        QGuiApplication::restoreOverrideCursor();
    }
}

NormalPointer::~NormalPointer() {
    if (!HasPointer())
        return;
    for (const QCursor& pointer : std::as_const(m_taken))
        QGuiApplication::setOverrideCursor(pointer);
}
