#pragma once

#include "core/ProgramLog.h"

#include <QString>

// The level-5 program-log lines that trace the members of one output kind:
// "Started DAB.UpdateOutput" goes one step deeper, "Finished
// DAB.UpdateOutput" or "Exit as <why>" one step back.
class MemberLog {
public:
    explicit constexpr MemberLog(const char* kind) : m_kind(kind) {}

    void Line(const QString& text, qint32 indentMode = LogIndentNone) const;
    void Started(const char* member) const;
    void Finished(const char* member) const;
    void Exit(const QString& why) const;

private:
    QString Qualified(const char* member) const;

    const char* m_kind;
};
