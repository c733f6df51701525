#include "util/ZAtomicFile.h"

#include <QRandomGenerator>

#include "platform/ZOsErrorText.h"
#include "platform/ZPaths.h"

namespace {

thread_local TZFolderSyncBatch* CurrentBatch = nullptr;
// The folder of the innermost open TZTempFolderScope, held by the scope itself: a
// thread_local with a destructor is destroyed at the thread's exit, which under MinGW's
// threads (run by Wine) crashed or froze the end of the program now and then.
thread_local const QString* CurrentTempFolder = nullptr;

// The longest file name that every file system of the game accepts: 255 bytes on
// Linux, 255 UTF-16 characters on Windows (never more than its UTF-8 bytes).
constexpr qsizetype KNameMax = 255;
constexpr qsizetype KSuffixSize = 13;  // ".<8 letters>.tmp"

QLatin1Char RandomLetter() {
  static const char KAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  return QLatin1Char(KAlphabet[QRandomGenerator::global()->bounded(36)]);
}

QString RandomLetters(int Count) {
  QString Letters;
  for (int I = 0; I < Count; ++I) Letters += RandomLetter();
  return Letters;
}

// "<name>.<8 letters>.tmp" beside the target, or in the open temporary folder; for a
// name too long to take the suffix, a random name of the same length in the same
// folder, as a copy does (in a temporary folder, "<8 letters>.tmp").
QString TempNameBeside(const QString& Target) {
  const qsizetype Start = FileNameStart(Target);
  const QStringView Name = QStringView(Target).sliced(Start);
  const bool Scoped = CurrentTempFolder && !CurrentTempFolder->isEmpty();
  const QString Suffix = QLatin1Char('.') + RandomLetters(8) + QStringLiteral(".tmp");
  if (Name.toUtf8().size() + KSuffixSize > KNameMax) {
    if (Scoped) return *CurrentTempFolder + RandomLetters(8) + QStringLiteral(".tmp");
    QString Temp = Target.left(Start);
    for (qsizetype I = 0; I < Name.size(); ++I) Temp += RandomLetter();
    return Temp;
  }
  return (Scoped ? *CurrentTempFolder + Name.toString() : Target) + Suffix;
}

}  // namespace

TZAtomicFile::TZAtomicFile(QString Target) : FTarget(std::move(Target)) {}

// A failure on the hidden temporary file is told as one on the file that it replaces:
// that is the file the player knows (a full disk names the game file).
TZOsError TZAtomicFile::OnTarget(TZOsError Error) const {
  if (Error.Path == FTempPath) Error.Path = FTarget;
  return Error;
}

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
    if (Error) *Error = OnTarget(Failure);
    FTempPath.clear();
    return false;
  }
  if (Error) *Error = TZOsError{QStringLiteral("create"), FTarget, KOsFileExists, false};
  FTempPath.clear();
  return false;
}

bool TZAtomicFile::Write(QByteArrayView Data, TZOsError* Error) {
  if (FFile->Write(Data.data(), Data.size())) return true;
  if (Error) *Error = OnTarget(FFile->Error());
  return false;
}

bool TZAtomicFile::Commit(TZOsError* Error) {
  TZFileSystem& Fs = FileSystem();
  TZOsError Failure;
  bool Ok = FFile->Flush() && FFile->Close();
  if (!Ok) {
    Failure = FFile->Error();
  } else if (ConfinedPathOf(FTarget, nullptr) && Fs.NameKind(FTarget) == TZNameKind::Link) {
    // Beneath the game folder a link put in the target's place is refused: the walk that
    // read the file is undone, and the link stays as it is.
    Failure = LinkRefused("rename", FTarget);
    Ok = false;
  } else if (Fs.IsReadOnly(FTarget)) {
    // The rename would be refused, and the temporary file, read-only too once given
    // the target's permissions, could no longer be removed.
    Failure = TZOsError{QStringLiteral("rename"), FTarget, KOsAccessDenied, false};
    Ok = false;
  } else {
    Ok = (!Fs.FileExists(FTarget) || Fs.CopyPermissions(FTarget, FTempPath, &Failure)) &&
         Fs.Rename(FTempPath, FTarget, true, &Failure);
  }
  if (!Ok) {
    if (Error) *Error = OnTarget(Failure);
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

bool TZFolderSyncBatch::Commit(TZOsError* Error) {
  while (!FFolders.isEmpty()) {
    // A folder removed since is no longer there to sync: its parent's sync, which its
    // removal asked for, makes that durable.
    if (FileSystem().DirExists(FFolders.first()) &&
        !FileSystem().SyncFolder(FFolders.first(), Error))
      return false;
    FFolders.removeFirst();
  }
  return true;
}

void TZFolderSyncBatch::Add(const QString& Folder) {
  // A walk touches few folders: a linear look-up beats hashing here.
  if (!FFolders.contains(Folder)) FFolders << Folder;
}

TZTempFolderScope::TZTempFolderScope(QString Folder)
    : FFolder(std::move(Folder)), FOuter(CurrentTempFolder) {
  CurrentTempFolder = &FFolder;
}

TZTempFolderScope::~TZTempFolderScope() { CurrentTempFolder = FOuter; }

QString TempPlaceFor(const QString& Target) {
  if (!CurrentTempFolder || CurrentTempFolder->isEmpty()) return Target;
  return *CurrentTempFolder + QStringLiteral("xxxxxxxx");
}
