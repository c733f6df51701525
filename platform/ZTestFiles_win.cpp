#define NOMINMAX
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <QDir>
#include <QFileInfo>

#include "platform/ZTestFiles.h"

namespace {

std::wstring Native(const QString& Path) { return QDir::toNativeSeparators(Path).toStdWString(); }

}  // namespace

bool SetKeptAttribute(const QString& Path) {
  const DWORD A = GetFileAttributesW(Native(Path).c_str());
  return A != INVALID_FILE_ATTRIBUTES &&
         SetFileAttributesW(Native(Path).c_str(),
                            (A & ~FILE_ATTRIBUTE_NORMAL) | FILE_ATTRIBUTE_HIDDEN);
}

bool HasKeptAttribute(const QString& Path) {
  const DWORD A = GetFileAttributesW(Native(Path).c_str());
  return A != INVALID_FILE_ATTRIBUTES && (A & FILE_ATTRIBUTE_HIDDEN);
}

// QFile::link makes a shell shortcut on Windows, not a link of the file system. Wine
// makes a link that Windows programs see as a plain file: no link to test there.
bool MakeSymbolicLink(const QString& Target, const QString& Link) {
  if (!CreateSymbolicLinkW(Native(Link).c_str(), Native(Target).c_str(),
                           SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE))
    return false;
  if (QFileInfo(Link).isSymbolicLink()) return true;
  DeleteFileW(Native(Link).c_str());
  return false;
}

bool MakeFifo(const QString&) { return false; }

bool RunningAsAdministrator() { return false; }

std::optional<TZOwner> OwnerOf(const QString&) { return std::nullopt; }

bool SetOwner(const QString&, TZOwner) { return false; }
