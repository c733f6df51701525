#include <sys/stat.h>
#include <unistd.h>

#include <QFile>

#include "platform/ZTestFiles.h"

bool SetKeptAttribute(const QString& Path) {
  return QFile::setPermissions(Path, QFile::permissions(Path) | QFile::ExeOwner);
}

bool HasKeptAttribute(const QString& Path) {
  return (QFile::permissions(Path) & QFile::ExeOwner) != 0;
}

bool MakeSymbolicLink(const QString& Target, const QString& Link) {
  return QFile::link(Target, Link);
}

bool MakeFifo(const QString& Path) { return ::mkfifo(QFile::encodeName(Path).constData(), 0644) == 0; }

bool RunningAsAdministrator() { return ::geteuid() == 0; }

std::optional<TZOwner> OwnerOf(const QString& Path) {
  struct stat St;
  if (::lstat(QFile::encodeName(Path).constData(), &St) != 0) return std::nullopt;
  return TZOwner{St.st_uid, St.st_gid};
}

bool SetOwner(const QString& Path, TZOwner Owner) {
  return ::lchown(QFile::encodeName(Path).constData(), Owner.User, Owner.Group) == 0;
}
