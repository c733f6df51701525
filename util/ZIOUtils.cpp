/*
 * Answers questions about a file by trying the operation itself through FileSystem() and dropping
 * the handle at once. The open probes settle a missing file first, so a failed open means a
 * refusal, which FileUse sorts into a cause.
 */
#include "util/ZIOUtils.h"

#include "platform/ZFileSystem.h"
#include "platform/ZOsErrorText.h"

bool CanCreateFile(const QString& FileName) { return CanCreateFile(FileName, nullptr); }

bool CanCreateFile(const QString& FileName, TZOsError* Error) {
  TZFileSystem& Fs = FileSystem();
  if (Fs.FileExists(FileName)) {
    if (Error) *Error = TZOsError{QStringLiteral("create"), FileName, KOsFileExists, false};
    return false;
  }
  std::unique_ptr<TZFileHandle> File = Fs.Create(FileName, TZCreate::NewOnly, Error);
  if (!File) return false;
  // Closed before the removal: Windows does not delete a file held open without delete sharing.
  File.reset();
  if (Fs.FileExists(FileName)) Fs.Remove(FileName, nullptr);
  return true;
}

bool CanOpenFile(const QString& FileName, quint32 Mode) {
  // Mode 18 is 0x12: access 2 (read and write), sharing 1 (none). The limits checked below keep
  // both values inside the tables they index.
  const quint32 Access = Mode & 0x3;
  const quint32 Sharing = (Mode >> 4) & 0xF;
  if (Access > 2 || Sharing > 4) return false;
  TZFileSystem& Fs = FileSystem();
  if (!Fs.FileExists(FileName)) return false;
  static constexpr TZAccess KAccess[] = {TZAccess::Read, TZAccess::Write, TZAccess::ReadWrite};
  static constexpr TZShare KShare[] = {TZShare::None, TZShare::None, TZShare::Read, TZShare::Write,
                                       TZShare::ReadWrite};
  return Fs.Open(FileName, KAccess[Access], KShare[Sharing], nullptr) != nullptr;
}

TZFileUse FileUse(const QString& FileName) {
  TZFileSystem& Fs = FileSystem();
  if (!Fs.FileExists(FileName)) return TZFileUse::Free;
  TZOsError Error;
  if (Fs.Open(FileName, TZAccess::ReadWrite, TZShare::None, &Error)) return TZFileUse::Free;
  // Asked after the failed open: the attribute is what refused it, whoever else holds it.
  if (Fs.IsReadOnly(FileName)) return TZFileUse::ReadOnly;
  // Decided before the error code is looked at, so a sharing conflict is Held whatever cause its
  // code maps to.
  if (Error.SharingViolation) return TZFileUse::Held;
  switch (OsCause(Error.Code)) {
    case TZOsCause::AccessDenied: return TZFileUse::Denied;
    case TZOsCause::ReadOnlyVolume: return TZFileUse::ReadOnlyVolume;
    default: return TZFileUse::Held;
  }
}

bool IsFileInUse(const QString& FileName) { return FileUse(FileName) != TZFileUse::Free; }

bool IsHeldForReading(const QString& FileName) {
  TZFileSystem& Fs = FileSystem();
  if (!Fs.FileExists(FileName)) return false;
  TZOsError Error;
  if (Fs.Open(FileName, TZAccess::Read, TZShare::None, &Error)) return false;
  // A refusal for another reason, such as a missing read right, gives false.
  return Error.SharingViolation;
}
