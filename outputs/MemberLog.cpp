/*
 * Joins the output kind and member into one name and logs it at level 5; a Started line needs one
 * Finished or Exit after it to bring the indent back.
 */
#include "outputs/MemberLog.h"

void MemberLog::Line(const QString& text, qint32 indentMode) const {
    WriteLogEx(text, 5, indentMode);
}

void MemberLog::Started(const char* member) const {
    Line(QStringLiteral("Started ") + Qualified(member), LogIndentDeeper);
}

void MemberLog::Finished(const char* member) const {
    Line(QStringLiteral("Finished ") + Qualified(member), LogIndentBack);
}

void MemberLog::Exit(const QString& why) const {
    Line(QStringLiteral("Exit as ") + why, LogIndentBack);
}

QString MemberLog::Qualified(const char* member) const {
    return QLatin1String(m_kind) + QLatin1Char('.') + QLatin1String(member);
}
