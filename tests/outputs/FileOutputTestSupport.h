#pragma once

#include "core/OutputFactory.h"
#include "core/Registry.h"
#include "core/Service.h"
#include "outputs/FileOutput.h"
#include "outputs/StandardOutputKinds.h"
#include "outputs/WebOutput.h"
#include "platform/SettingsStore.h"
#include "sources/RichTextBuffer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// A private installation root (the folder "home") with its own settings
// store, the standard output kinds in a factory of the test's own, and the
// service window's page buffer; templates, pictures and the destination
// folder lie beside the root, as a station's do. Settings are written as the
// service expects them, then service 1 is opened from them.
class FileOutputFixture {
public:
    FileOutputFixture() {
        QDir(m_home.path()).mkpath(QStringLiteral("home"));
        qputenv("TOLVANE_HOME", HomePath(QString()).toLocal8Bit());
        m_store = std::make_unique<SettingsStore>(HomePath(QStringLiteral("settings.db")));
        SettingsStore::setInstance(m_store.get());
        RegisterStandardOutputKinds(factory);
        QDir(m_home.path()).mkpath(QStringLiteral("web"));
        QDir(m_home.path()).mkpath(QStringLiteral("templates"));
        QDir(m_home.path()).mkpath(QStringLiteral("pictures"));
    }
    ~FileOutputFixture() {
        service.reset();
        SettingsStore::setInstance(nullptr);
    }
    FileOutputFixture(const FileOutputFixture&) = delete;
    FileOutputFixture& operator=(const FileOutputFixture&) = delete;

    QString Path(const QString& relative) const { return m_home.filePath(relative); }
    // A path in the installation root.
    QString HomePath(const QString& relative) const {
        return m_home.filePath(QStringLiteral("home/") + relative);
    }

    static void WriteFile(const QString& path, const QByteArray& bytes) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(bytes), bytes.size());
    }
    static QByteArray ReadFile(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    // The names in a folder, sorted.
    QStringList FolderNames(const QString& relative) const {
        return QDir(Path(relative)).entryList(QDir::Files, QDir::Name);
    }

    // A value under service 1's key of a kind ("File", "Web").
    static void SetKindValue(const QString& subkey, const QString& name, const QString& value) {
        SaveRegistryString(HKEY_LOCAL_MACHINE,
                           QStringLiteral("Software\\Tolvane\\ZNT\\Service1\\") + subkey, name,
                           value, QString());
    }
    static void SetFileValue(const QString& name, const QString& value) {
        SetKindValue(QStringLiteral("File"), name, value);
    }
    static void SetWebValue(const QString& name, const QString& value) {
        SetKindValue(QStringLiteral("Web"), name, value);
    }
    // Output 1 of a kind with template files (source, destination) in order.
    static void WriteTemplateOutput(const QString& subkey,
                                    const QList<QPair<QString, QString>>& templates,
                                    const QString& copyAdditionalFiles,
                                    const QString& alwaysCopyFiles) {
        const auto set = [&](const QString& name, const QString& value) {
            SetKindValue(subkey, name, value);
        };
        set(QStringLiteral("NumberOutputs"), QStringLiteral("1"));
        set(QStringLiteral("Output1.NumberFiles"), QString::number(templates.size()));
        for (int j = 1; j <= templates.size(); ++j) {
            set(QStringLiteral("Output1.SourceFileName%1").arg(j), templates[j - 1].first);
            set(QStringLiteral("Output1.DestinationFileName%1").arg(j), templates[j - 1].second);
        }
        set(QStringLiteral("CopyAdditionalFiles1"), copyAdditionalFiles);
        set(QStringLiteral("AlwaysCopyFiles1"), alwaysCopyFiles);
    }
    // File output 1 with template files (source, destination) in order.
    void WriteFileOutput(const QList<QPair<QString, QString>>& templates,
                         const QString& copyAdditionalFiles = QStringLiteral("1"),
                         const QString& alwaysCopyFiles = QStringLiteral("0")) {
        WriteTemplateOutput(QStringLiteral("File"), templates, copyAdditionalFiles,
                            alwaysCopyFiles);
    }

    // Opens service 1 and starts its first file output with the page buffer.
    clsZNTFileOutput* Open() {
        service = std::make_unique<clsZNTService>(factory);
        service->SetServiceNumber(1);
        auto* output = dynamic_cast<clsZNTFileOutput*>(service->FileOutput(1).get());
        if (output)
            output->StartOutput(&pageBox);
        return output;
    }

    // Opens service 1 and starts its first web output with the page buffer.
    clsZNTWebOutput* OpenWeb() {
        service = std::make_unique<clsZNTService>(factory);
        service->SetServiceNumber(1);
        auto* output = dynamic_cast<clsZNTWebOutput*>(service->WebOutput(1).get());
        if (output)
            output->StartOutput(&pageBox);
        return output;
    }

    void SetCurrent(const QString& name, qint32 type = 7, const QStringList& pictures = {}) {
        clsZNTItemInfo item;
        item.ItemName = name;
        item.ItemType = type;
        for (const QString& picture : pictures)
            item.AddPictureFile(picture);
        service->SetCurrentItem(item);
    }

    void Run(qint32 outputType = OutputTypeFile) { service->UpdateOutputType(outputType); }

    OutputFactory factory;
    RichTextBuffer pageBox;
    std::unique_ptr<clsZNTService> service;

private:
    QTemporaryDir m_home;
    std::unique_ptr<SettingsStore> m_store;
};
