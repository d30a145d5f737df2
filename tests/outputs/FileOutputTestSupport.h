#pragma once

#include "TestInstallation.h"
#include "core/OutputFactory.h"
#include "core/Registry.h"
#include "core/Service.h"
#include "outputs/FileOutput.h"
#include "outputs/StandardOutputKinds.h"
#include "outputs/WebOutput.h"
#include "sources/RichTextBuffer.h"

#include <QDir>

#include <memory>

// A private installation root (the folder "home") with its own settings
// store, the standard output kinds in a factory of the test's own, and the
// service window's page buffer; templates, pictures and the destination
// folder lie beside the root, as a station's do. Settings are written as the
// service expects them, then service 1 is opened from them.
class FileOutputFixture : public TestInstallation {
public:
    FileOutputFixture()
        : TestInstallation(
              TestInstallationOptions().SystemClock().LogOff().RootFolder(QStringLiteral("home"))) {
        RegisterStandardOutputKinds(factory);
        QDir(Path()).mkpath(QStringLiteral("web"));
        QDir(Path()).mkpath(QStringLiteral("templates"));
        QDir(Path()).mkpath(QStringLiteral("pictures"));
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
    clsZNTFileOutput* Open() { return OpenFirst<clsZNTFileOutput>(OutputTypeFile); }
    // Opens service 1 and starts its first web output with the page buffer.
    clsZNTWebOutput* OpenWeb() { return OpenFirst<clsZNTWebOutput>(OutputTypeWeb); }

    void SetCurrent(const QString& name, qint32 type = 7, const QStringList& pictures = {}) {
        clsZNTItemInfo item;
        item.ItemName = name;
        item.ItemType = type;
        for (const QString& picture : pictures)
            item.AddPictureFile(picture);
        service->SetCurrentItem(item);
    }

    void Run(qint32 outputType = OutputTypeFile) { service->UpdateOutputType(outputType); }

    // These end before the installation does: the service closes while its
    // settings store is still the program-wide one.
    OutputFactory factory;
    RichTextBuffer pageBox;
    std::unique_ptr<clsZNTService> service;

private:
    template <class Output> Output* OpenFirst(qint32 outputType) {
        service = std::make_unique<clsZNTService>(factory);
        service->SetServiceNumber(1);
        auto* output = dynamic_cast<Output*>(service->Output(outputType, 1).get());
        if (output)
            output->StartOutput(&pageBox);
        return output;
    }
};
