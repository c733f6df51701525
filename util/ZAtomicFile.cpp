#include "util/ZAtomicFile.h"

#include <QRandomGenerator>

#include "platform/ZOsErrorText.h"
#include "platform/ZPaths.h"

namespace {

thread_local TZFolderSyncBatch* CurrentBatch = nullptr;
thread_local QString CurrentTempFolder;

QString TempNameBeside(const QString& Target) {
  static const char KAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  QString Suffix;
  for (int I = 0; I < 8; ++I)
    Suffix += QLatin1Char(KAlphabet[QRandomGenerator::global()->bounded(36)]);
  return TempPlaceFor(Target) + QLatin1Char('.') + Suffix + QStringLiteral(".tmp");
}

}  // namespace

TZAtomicFile::TZAtomicFile(QString Target) : FTarget(std::move(Target)) {}

TZAtomicFile::~TZAtomicFile() {
  if (!FCommitted) Discard();
}

bool TZAtomicFile::Open(TZOsError* Error) {
  for (int Attempt = 0; Attempt < 16; ++Attempt) {
    FTempPath = TempNameBeside(FTarget);
    TZOsError Failure;
    FFile = FileSystem().Create(FTempPath, TZCreate::NewOnly, &Failure);
    if (FFile) return true;
    if (FileSystem().FileExists(FTempPath)) continue;  // name taken: draw again
    if (Error) *Error = Failure;
    FTempPath.clear();
    return false;
  }
  if (Error) *Error = TZOsError{QStringLiteral("create"), FTarget, KOsFileExists, false};
  FTempPath.clear();
  return false;
}

bool TZAtomicFile::Write(QByteArrayView Data, TZOsError* Error) {
  if (FFile->Write(Data.data(), Data.size())) return true;
  if (Error) *Error = FFile->Error();
  return false;
}

bool TZAtomicFile::Commit(TZOsError* Error) {
  TZFileSystem& Fs = FileSystem();
  TZOsError Failure;
  bool Ok = FFile->Flush() && FFile->Close();
  if (!Ok)
    Failure = FFile->Error();
  else
    Ok = (!Fs.FileExists(FTarget) || Fs.CopyPermissions(FTarget, FTempPath, &Failure)) &&
         Fs.Rename(FTempPath, FTarget, true, &Failure);
  if (!Ok) {
    if (Error) *Error = Failure;
    Discard();
    return false;
  }
  FCommitted = true;
  FFile.reset();
  // The new name is in place; making it durable is best effort.
  SyncFolderAfterRename(FolderOf(FTarget));
  return true;
}

void TZAtomicFile::Discard() {
  FFile.reset();
  if (!FTempPath.isEmpty()) FileSystem().Remove(FTempPath, nullptr);
  FTempPath.clear();
}

void WriteFileAtomically(const QString& Target, QByteArrayView Data) {
  TZAtomicFile File(Target);
  TZOsError Error;
  if (!File.Open(&Error) || !File.Write(Data, &Error) || !File.Commit(&Error))
    ThrowFileError(Error);
}

void SyncFolderAfterRename(const QString& Folder) {
  if (CurrentBatch)
    CurrentBatch->Add(Folder);
  else
    FileSystem().SyncFolder(Folder, nullptr);
}

TZFolderSyncBatch::TZFolderSyncBatch() : FOuter(CurrentBatch) { CurrentBatch = this; }

TZFolderSyncBatch::~TZFolderSyncBatch() {
  CurrentBatch = FOuter;
  // An outer batch syncs them at its own end; otherwise now, best effort as ever.
  for (const QString& Folder : FFolders) SyncFolderAfterRename(Folder);
}

void TZFolderSyncBatch::Add(const QString& Folder) {
  // A walk touches few folders: a linear look-up beats hashing here.
  if (!FFolders.contains(Folder)) FFolders << Folder;
}

TZTempFolderScope::TZTempFolderScope(QString Folder) : FOuter(CurrentTempFolder) {
  CurrentTempFolder = std::move(Folder);
}

TZTempFolderScope::~TZTempFolderScope() { CurrentTempFolder = FOuter; }

QString TempPlaceFor(const QString& Target) {
  if (CurrentTempFolder.isEmpty()) return Target;
  return CurrentTempFolder + FileNameOf(Target);
}
