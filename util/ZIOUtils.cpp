#include "util/ZIOUtils.h"

#include "platform/ZFileSystem.h"

bool CanCreateFile(const QString& FileName) {
  TZFileSystem& Fs = FileSystem();
  if (Fs.FileExists(FileName)) return false;
  std::unique_ptr<TZFileHandle> File = Fs.Create(FileName, TZCreate::NewOnly, nullptr);
  if (!File) return false;
  File.reset();
  if (Fs.FileExists(FileName)) Fs.Remove(FileName, nullptr);
  return true;
}

bool CanOpenFile(const QString& FileName, quint32 Mode) {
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
  if (Fs.Open(FileName, TZAccess::ReadWrite, TZShare::None, nullptr)) return TZFileUse::Free;
  // Asked after the failed open: the attribute is what refused it, whoever else holds it.
  return Fs.IsReadOnly(FileName) ? TZFileUse::ReadOnly : TZFileUse::Held;
}

bool IsFileInUse(const QString& FileName) { return FileUse(FileName) != TZFileUse::Free; }

bool IsHeldForReading(const QString& FileName) {
  TZFileSystem& Fs = FileSystem();
  if (!Fs.FileExists(FileName)) return false;
  TZOsError Error;
  if (Fs.Open(FileName, TZAccess::Read, TZShare::None, &Error)) return false;
  return Error.SharingViolation;
}
