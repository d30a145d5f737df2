#include "outputs/FileOutput.h"

#include "core/FileHelpers.h"
#include "core/LeadingNumber.h"
#include "core/OutputStatusText.h"
#include "core/OutputTypes.h"
#include "core/Registry.h"
#include "core/Service.h"
#include "platform/PathMap.h"

#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace {

QString FileKey(qint16 serviceNumber) {
    return QStringLiteral("Software\\Tolvane\\ZNT\\Service") + QString::number(serviceNumber) +
           QLatin1Char('\\') + OutputTypeSubkey(OutputTypeFile);
}

QString Local(const QString& path) {
    return path.isEmpty() ? QString() : PathMap().toLocal(path);
}

bool FileHasContents(const QString& path) {
    return GetFileLength(Local(path)) > 0;
}

bool SameName(const QString& a, const QString& b, bool checkPath) {
    if (checkPath)
        return a.toLower() == b.toLower();
    return GetFileNamePart(a).toLower() == GetFileNamePart(b).toLower();
}

bool ListHolds(const QStringList& list, const QString& name, bool checkPath) {
    for (const QString& entry : list) {
        if (!entry.isEmpty() && SameName(entry, name, checkPath))
            return true;
    }
    return false;
}

void ClearMatching(QStringList& list, const QString& name, bool checkPath) {
    for (QString& entry : list) {
        if (!entry.isEmpty() && SameName(entry, name, checkPath))
            entry.clear();
    }
}

// Removes a file with contents; an empty or missing file counts as gone.
bool DeleteFileSafely(const QString& path) {
    if (path.isEmpty())
        return false;
    if (!FileHasContents(path))
        return true;
    return QFile::remove(Local(path));
}

// Gives source the destination's name in one step, replacing what is there,
// so that readers see either the old file or the new one, never neither.
bool RenameFileSafely(const QString& source, const QString& destination) {
    if (source.isEmpty() || destination.isEmpty() || GetFileLength(Local(source)) < 0)
        return false;
    return std::rename(QFile::encodeName(Local(source)).constData(),
                       QFile::encodeName(Local(destination)).constData()) == 0;
}

// Copies source into a new file of the destination's name, created
// exclusively after whatever held the name is removed. With keepEmpty an
// empty source gives an empty file; without, nothing is created for it.
bool CopyFileSafely(const QString& source, const QString& destination, bool keepEmpty) {
    if (source.isEmpty() || destination.isEmpty())
        return false;
    const QString from = Local(source);
    const QString to = Local(destination);
    const double length = GetFileLength(from);
    if (length < 0)
        return false;
    const QFileInfo target(to);
    if ((target.exists() || target.isSymLink()) && !QFile::remove(to))
        return false;
    if (length == 0 && !keepEmpty)
        return true;
    QFile in(from);
    QFile out(to);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    constexpr qint64 kBlock = 32000;
    bool copied = true;
    while (copied && !in.atEnd()) {
        const QByteArray block = in.read(kBlock);
        copied = in.error() == QFileDevice::NoError && out.write(block) == block.size();
    }
    copied = copied && out.flush();
    out.close();
    if (!copied)
        out.remove();
    return copied;
}

} // namespace

bool clsZNTFileOutput::StartOutput(QObject* NewControlObject) {
    m_pageBuffer = NewControlObject;
    return true;
}

bool clsZNTFileOutput::StopOutput() {
    m_pageBuffer.clear();
    return true;
}

bool clsZNTFileOutput::PrepareOutput(clsZNTService&) {
    for (const QString& entry : std::as_const(m_uploadFiles)) {
        if (!entry.isEmpty())
            AddToDeleteFilesList(entry, true);
    }
    m_uploadFiles.clear();
    return false;
}

bool clsZNTFileOutput::UpdateOutput(clsZNTService& ParentService) {
    QStringList runFiles;
    const PageProcessing::RunResult run = PageProcessing::ProcessPages(
        m_files, ParentService, PageProcessing::PageBufferOf(m_pageBuffer), *this, runFiles);
    if (!run.HadFiles)
        return false;
    if (CopyAdditionalFiles != 0 && run.PageChosen)
        PlaceAdditionalFiles();
    PlacePages();
    return m_status == OutputStatusOK;
}

bool clsZNTFileOutput::FinishOutput(clsZNTService&) {
    if (!m_files.empty()) {
        for (const QString& entry : std::as_const(m_deleteFiles)) {
            if (entry.isEmpty())
                continue;
            // Only what this output copied itself goes, and never a page.
            const QString destination = AdditionalFileDestination(entry);
            if (IsPlacedFile(destination) && !IsOwnPage(destination))
                DeleteFileSafely(destination);
            ForgetPlacedFile(destination);
        }
    }
    m_deleteFiles.clear();
    return false;
}

QString clsZNTFileOutput::GetShortTypeDescription() {
    return QStringLiteral("File");
}

QString clsZNTFileOutput::GetStatusString(qint32& StatusColor) {
    StatusColor = StatusColorWindow;
    return OutputStatusWord(StatusColumn::File, Status(), StatusColor);
}

QString clsZNTFileOutput::GetInformationString() {
    const qint32 count = UpdateFileCount();
    if (count == 0)
        return QStringLiteral("No files to update");
    return QStringLiteral("Update ") + QString::number(count) +
           (count == 1 ? QStringLiteral(" file") : QStringLiteral(" files"));
}

qint32 clsZNTFileOutput::AddUpdateFile(FileParametersPtr NewOutput) {
    if (NewOutput)
        m_files.push_back(std::move(NewOutput));
    return UpdateFileCount();
}

void clsZNTFileOutput::RemoveUpdateFile(qint32 UpdateFileNumber) {
    if (UpdateFileNumber >= 1 && UpdateFileNumber <= UpdateFileCount())
        m_files.erase(m_files.begin() + (UpdateFileNumber - 1));
}

FileParametersPtr clsZNTFileOutput::UpdateFile(qint32 UpdateFileNumber) const {
    if (UpdateFileNumber < 1 || UpdateFileNumber > UpdateFileCount())
        return nullptr;
    return m_files[size_t(UpdateFileNumber - 1)];
}

void clsZNTFileOutput::SetUpdateFile(qint32 UpdateFileNumber, FileParametersPtr FileParms) {
    if (!FileParms)
        return;
    RemoveUpdateFile(UpdateFileNumber);
    if (UpdateFileNumber >= 1 && UpdateFileNumber <= UpdateFileCount())
        m_files.insert(m_files.begin() + (UpdateFileNumber - 1), std::move(FileParms));
    else
        m_files.push_back(std::move(FileParms));
}

void clsZNTFileOutput::StoreOutputInformation(qint16 ServiceNumber, qint16 OutputNumber) {
    const QString key = FileKey(ServiceNumber);
    StoreTemplateFiles(key, OutputNumber, m_files);
    const QString number = QString::number(OutputNumber);
    SaveRegistryString(HKEY_LOCAL_MACHINE, key, QStringLiteral("CopyAdditionalFiles") + number,
                       QString::number(CopyAdditionalFiles), QString());
    SaveRegistryString(HKEY_LOCAL_MACHINE, key, QStringLiteral("AlwaysCopyFiles") + number,
                       QString::number(AlwaysCopyFiles), QString());
}

void clsZNTFileOutput::GetOutputInformation(qint16 ServiceNumber, qint16 OutputNumber) {
    const QString key = FileKey(ServiceNumber);
    const QString number = QString::number(OutputNumber);
    const auto flag = [&](const QString& name) {
        return RoundToInteger(LeadingNumber(GetRegistryStringOrDefault(
            HKEY_LOCAL_MACHINE, key, name + number, QStringLiteral("0"))));
    };
    m_files = ReadTemplateFiles(key, OutputNumber);
    CopyAdditionalFiles = flag(QStringLiteral("CopyAdditionalFiles"));
    AlwaysCopyFiles = flag(QStringLiteral("AlwaysCopyFiles"));
    m_status = OutputStatusOK;
}

void clsZNTFileOutput::AddToUploadFilesList(const QString& Filename, bool CheckPath) {
    RemoveFromDeleteFilesList(Filename, true);
    if (!ListHolds(m_uploadFiles, Filename, CheckPath))
        m_uploadFiles.append(Filename);
}

void clsZNTFileOutput::RemoveFromUploadFilesList(const QString& Filename, bool CheckPath) {
    ClearMatching(m_uploadFiles, Filename, CheckPath);
}

void clsZNTFileOutput::AddToDeleteFilesList(const QString& Filename, bool CheckPath) {
    if (!ListHolds(m_deleteFiles, Filename, CheckPath))
        m_deleteFiles.append(Filename);
}

void clsZNTFileOutput::RemoveFromDeleteFilesList(const QString& Filename, bool CheckPath) {
    ClearMatching(m_deleteFiles, Filename, CheckPath);
}

void clsZNTFileOutput::PlacePage(clsFileParameters& file, const QString& savedPage) {
    if (!CopyFileSafely(savedPage, file.TempFilename, true))
        m_status = OutputStatusDestFileProblem;
}

void clsZNTFileOutput::PlaceAdditionalFiles() {
    QStringList marked;
    for (const QString& entry : std::as_const(m_uploadFiles)) {
        if (entry.isEmpty())
            continue;
        const QString destination = AdditionalFileDestination(entry);
        if (AlwaysCopyFiles == 0 && FileHasContents(destination))
            continue; // already there
        if (CopyFileSafely(entry, destination + QStringLiteral(".tmp"), false))
            marked << destination;
        else
            m_status = OutputStatusDestFileProblem;
    }
    for (const QString& destination : std::as_const(marked)) {
        const QString temporary = destination + QStringLiteral(".tmp");
        if (!FileHasContents(temporary))
            continue;
        if (RenameFileSafely(temporary, destination)) {
            if (!IsPlacedFile(destination))
                m_placedFiles << destination;
        } else {
            m_status = OutputStatusDestFileProblem;
        }
    }
}

void clsZNTFileOutput::PlacePages() {
    for (const FileParametersPtr& file : m_files) {
        // A chosen page without a temporary name was not made in this run;
        // its load or save failure is already the status.
        if (!file->UpdateMe || file->TempFilename.isEmpty())
            continue;
        if (!RenameFileSafely(file->TempFilename, file->FinalDestinationFileName))
            m_status = OutputStatusDestFileProblem;
        file->TempFilename.clear();
    }
}

QString clsZNTFileOutput::AdditionalFileDestination(const QString& entry) const {
    const QString folder = m_files.empty() ? QString() : m_files.front()->DestinationPath;
    return folder + GetFileNamePart(entry);
}

bool clsZNTFileOutput::IsOwnPage(const QString& path) const {
    const QString local = Local(path);
    for (const FileParametersPtr& file : m_files) {
        for (const QString& page : {file->DestinationFileName(), file->FinalDestinationFileName}) {
            if (!page.isEmpty() && Local(page).compare(local, Qt::CaseInsensitive) == 0)
                return true;
        }
    }
    return false;
}

bool clsZNTFileOutput::IsPlacedFile(const QString& path) const {
    return ListHolds(m_placedFiles, path, true);
}

void clsZNTFileOutput::ForgetPlacedFile(const QString& path) {
    m_placedFiles.removeIf([&](const QString& entry) { return SameName(entry, path, true); });
}
