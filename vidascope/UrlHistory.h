#pragma once

#include <QString>
#include <QStringList>

// The URLs the user has opened, most recent first, each as typed. Opening a
// URL puts it at the top and removes every other entry equal to it without
// regard to letter case. The list has no size limit while the program runs;
// only the first values are read back at the next start.
class UrlHistory {
public:
    // Where the history is kept, and how many values a start reads.
    static const QString RegistryKey;
    static constexpr int StoredEntries = 25;

    const QStringList& Entries() const { return m_entries; }
    bool IsEmpty() const { return m_entries.isEmpty(); }

    // Puts a URL that has just been opened at the top.
    void Opened(const QString& url);
    // Appends a URL at the end without looking for duplicates (loading).
    void Append(const QString& url);

    // Appends the non-empty values "History1" to "History25", in that order.
    void Load();
    // Deletes "History1" to "History25", then writes every entry i (from 1)
    // as "History" followed by i, all in one batch so that a failure never
    // leaves half a history. False when the batch did not land.
    bool Store() const;

    static QString ValueName(int number);

private:
    QStringList m_entries;
};
