#pragma once

#include <QCursor>
#include <QList>

// The normal mouse pointer for the life of the guard: every pointer set for
// the whole program (an hourglass, with any set under it) is taken off, and
// set again, in the same order, when the guard goes. Does nothing in a
// program without a GUI.
class NormalPointer {
public:
    NormalPointer();
    ~NormalPointer();
    NormalPointer(const NormalPointer&) = delete;
    NormalPointer& operator=(const NormalPointer&) = delete;

private:
    QList<QCursor> m_taken; // the outermost first
};
