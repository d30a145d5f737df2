#pragma once

#include "core/ItemInfo.h"
#include "core/ProgramLog.h"
#include "core/RichTextBox.h"
#include "core/Service.h"
#include "core/ServiceWindow.h"

#include <QFile>
#include <QStringList>

// A rich-text box for tests: plain text and rich text are kept as set;
// loading reads a file as plain text, and as rich text only when it begins
// like a rich-text document.
class FakeRichTextBox : public RichTextBox {
public:
    QString Text() const override { return m_text; }
    void SetText(const QString& text) override { m_text = text; }
    QString TextRTF() const override { return m_rtf; }
    void SetTextRTF(const QString& rtf) override { m_rtf = rtf; }
    bool LoadFile(const QString& path, int kind) override {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        const QString content = QString::fromLatin1(file.readAll());
        if (kind == PlainTextFile) {
            m_text = content;
            return true;
        }
        if (!content.startsWith(QStringLiteral("{\\rtf")))
            return false;
        m_rtf = content;
        return true;
    }

private:
    QString m_text;
    QString m_rtf;
};

// A service window for tests of the item parsers and the cart enrichment:
// it owns a service, records each setter call as "current", "next <n>" or
// "coming", and stores the item the way the window does (nothing for a
// missing record or an unchanged item; next slots 1 to 50 only, an index
// outside them refused with a log line, also kept in LogLines). Its rich-text
// box can be replaced by another one (for example one with the real codec).
class FakeServiceWindow : public ServiceWindow {
public:
    explicit FakeServiceWindow(const OutputFactory& factory = OutputFactory::instance())
        : m_service(factory) {}

    QStringList Calls;
    QStringList LogLines;

    clsZNTService& ServiceInfo() override { return m_service; }
    RichTextBox& rtfCartInfo() override { return m_lentBox ? *m_lentBox : m_cartInfo; }
    // The box rtfCartInfo hands out from now on; nullptr: the fake's own.
    // The caller keeps ownership.
    void SetCartInfoBox(RichTextBox* box) { m_lentBox = box; }

    bool SetCurrentItem(const clsZNTItemInfo* clsItem, bool) override {
        Calls << QStringLiteral("current");
        if (!IsNew(clsItem, m_service.CurrentItem().get()))
            return false;
        m_service.SetCurrentItem(*clsItem);
        return true;
    }
    bool SetNextItem(const clsZNTItemInfo* clsItem, bool) override {
        Calls << QStringLiteral("next %1").arg(clsItem ? clsItem->ItemIndexNumber : 0);
        if (!clsItem)
            return false;
        if (clsItem->ItemIndexNumber > clsZNTService::NUMBER_OF_ITEM_SLOTS)
            return Refuse(QStringLiteral("Index Number Too High - "), clsItem->ItemIndexNumber);
        if (clsItem->ItemIndexNumber < 1)
            return Refuse(QStringLiteral("Index Number Too Low - "), clsItem->ItemIndexNumber);
        if (!IsNew(clsItem, m_service.NextItem(clsItem->ItemIndexNumber).get()))
            return false;
        m_service.SetNextItem(clsItem->ItemIndexNumber, *clsItem);
        return true;
    }
    bool SetComingSoonItem(const clsZNTItemInfo* clsItem, bool) override {
        Calls << QStringLiteral("coming");
        if (!IsNew(clsItem, m_service.ComingSoonItem().get()))
            return false;
        m_service.SetComingSoonItem(*clsItem);
        return true;
    }

private:
    bool Refuse(const QString& why, qint16 index) {
        LogLines << why + QString::number(index);
        WriteLog(LogLines.last(), 5);
        return false;
    }
    bool IsNew(const clsZNTItemInfo* item, const clsZNTItemInfo* held) const {
        if (!item)
            return false;
        return !(held && held->IsSame(item, m_service.UpdateOnTimingChange != 0));
    }

    clsZNTService m_service;
    FakeRichTextBox m_cartInfo;
    RichTextBox* m_lentBox = nullptr;
};
