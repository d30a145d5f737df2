#include "outputs/FileOutput.h"

#include "core/FileHelpers.h"
#include "core/LeadingNumber.h"
#include "core/OutputStatusText.h"
#include "core/OutputTypes.h"
#include "core/Service.h"
#include "outputs/AdditionalFileLists.h"
#include "outputs/OutputSettings.h"
#include "platform/PathMap.h"
#include "platform/RegularFile.h"

#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace {

QString Local(const QString& path) {
    return path.isEmpty() ? QString() : PathMap().toLocal(path);
}

bool FileHasContents(const QString& path) {
    return GetFileLength(Local(path)) > 0;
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
    // The source only as a regular file; the copy is made new (exclusively),
    // so nothing else can stand in its place.
    if (OpenRegularFile(in, QIODevice::ReadOnly) != RegularFileOpen::Opened ||
        !out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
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

QCoro::Task<bool> clsZNTFileOutput::PrepareOutput(clsZNTService&) {
    m_additionalFiles->StartRun();
    co_return false;
}

QCoro::Task<bool> clsZNTFileOutput::UpdateOutput(clsZNTService& ParentService) {
    QStringList runFiles;
    const PageProcessing::RunResult run =
        PageProcessing::ProcessPages(m_files.Files(), ParentService,
                                     PageProcessing::PageBufferOf(m_pageBuffer), *this, runFiles);
    if (!run.HadFiles)
        co_return false;
    if (CopyAdditionalFiles != 0 && run.PageChosen)
        PlaceAdditionalFiles();
    PlacePages();
    co_return m_status == OutputStatusOK;
}

QCoro::Task<bool> clsZNTFileOutput::FinishOutput(clsZNTService&) {
    // Only what this output copied itself goes, and never a page; a file
    // whose delete failed is tried again in the next run.
    for (const AdditionalFilePlacement& file : m_additionalFiles->TakeFilesToDelete(m_files))
        m_additionalFiles->NoteDeleted(file, DeleteFileSafely(file.Destination));
    co_return false;
}

void clsZNTFileOutput::KeepPlacedFilesOf(const clsZNTFileOutput& old) {
    if (&old != this && m_files.SharesAdditionalFileFolder(old.m_files))
        m_additionalFiles = old.m_additionalFiles;
}

QString clsZNTFileOutput::GetShortTypeDescription() {
    return QStringLiteral("File");
}

QString clsZNTFileOutput::GetStatusString(qint32& StatusColor) {
    StatusColor = StatusColorWindow;
    return OutputStatusWord(StatusColumn::File, Status(), StatusColor);
}

QString clsZNTFileOutput::GetInformationString() {
    return m_files.InformationString();
}

void clsZNTFileOutput::StoreOutputInformation(qint16 ServiceNumber, qint16 OutputNumber) {
    const OutputSettings settings(ServiceNumber, OutputTypeFile, OutputNumber);
    m_files.Store(settings.Key(), OutputNumber);
    settings.SaveText("CopyAdditionalFiles", QString::number(CopyAdditionalFiles));
    settings.SaveText("AlwaysCopyFiles", QString::number(AlwaysCopyFiles));
}

void clsZNTFileOutput::GetOutputInformation(qint16 ServiceNumber, qint16 OutputNumber) {
    const OutputSettings settings(ServiceNumber, OutputTypeFile, OutputNumber);
    m_files.Read(settings.Key(), OutputNumber);
    CopyAdditionalFiles =
        RoundToInteger(settings.Number("CopyAdditionalFiles", QStringLiteral("0")));
    AlwaysCopyFiles = RoundToInteger(settings.Number("AlwaysCopyFiles", QStringLiteral("0")));
    m_status = OutputStatusOK;
}

void clsZNTFileOutput::PlacePage(clsFileParameters& file, const QString& savedPage) {
    if (!CopyFileSafely(savedPage, file.TempFilename, true))
        m_status = OutputStatusDestFileProblem;
}

void clsZNTFileOutput::PlaceAdditionalFiles() {
    QList<AdditionalFilePlacement> marked;
    for (AdditionalFilePlacement file : m_additionalFiles->FilesToPlace(m_files)) {
        if (IsSameLocalFile(Local(file.Entry), Local(file.Destination)))
            continue; // it is the destination itself
        const bool there = FileHasContents(file.Destination);
        if (AlwaysCopyFiles == 0 && there)
            continue; // already there
        file.HeldOthersFile = there && !m_additionalFiles->IsPlaced(file.Destination);
        // Checked again: a missing file stays on the list, and whatever has
        // appeared under its name since must pass as well.
        if (CheckAdditionalFile(Local(file.Entry)).Refusal.isEmpty() &&
            CopyFileSafely(file.Entry, file.Destination + QStringLiteral(".tmp"), false))
            marked << file;
        else
            m_status = OutputStatusDestFileProblem;
    }
    for (const AdditionalFilePlacement& file : std::as_const(marked)) {
        const QString temporary = file.Destination + QStringLiteral(".tmp");
        if (!FileHasContents(temporary))
            continue;
        if (RenameFileSafely(temporary, file.Destination))
            m_additionalFiles->NotePlaced(file);
        else
            m_status = OutputStatusDestFileProblem;
    }
}

void clsZNTFileOutput::PlacePages() {
    for (const FileParametersPtr& file : m_files.Files()) {
        // A chosen page without a temporary name was not made in this run;
        // its load or save failure is already the status.
        if (!file->UpdateMe || file->TempFilename.isEmpty())
            continue;
        if (!RenameFileSafely(file->TempFilename, file->FinalDestinationFileName))
            m_status = OutputStatusDestFileProblem;
        file->TempFilename.clear();
    }
}
