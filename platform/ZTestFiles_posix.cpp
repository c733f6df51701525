/*
 * Implements the test file helpers through QFile; setting the attribute adds to the permissions
 * already present, so the others survive.
 */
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
