#include "patcher/game/ZListEntry.h"

#include <QDir>

#include "platform/ZResolvePath.h"

TZEntryKind EntryKind(const TZTPFileHeader& Entry) {
  const QByteArray Tag = Entry.Tag.Bytes();
  if (Tag == "$A") return TZEntryKind::Add;
  if (Tag == "$P") return TZEntryKind::Patch;
  if (Tag == "$D") return TZEntryKind::Delete;
  if (Tag == "$R") return TZEntryKind::Restore;
  return TZEntryKind::Other;
}

bool IsNullText(const QString& Text) { return Text == u"null"; }

bool IsSafeRelativePath(const QString& Path) {
  if (Path.startsWith(u'\\') || Path.startsWith(u'/') || Path.contains(u':')) return false;
  qsizetype Start = 0;
  for (qsizetype I = 0; I <= Path.size(); ++I) {
    if (I < Path.size() && Path[I] != u'\\' && Path[I] != u'/') continue;
    if (QStringView(Path).mid(Start, I - Start) == u"..") return false;
    Start = I + 1;
  }
  return true;
}

bool IsSafeEntry(const TZTPFileHeader& Entry) {
  return IsSafeRelativePath(EntryText(Entry.FFile)) &&
         IsSafeRelativePath(EntryText(Entry.PatchFile));
}

QString JoinPath(const QString& Folder, const QString& Relative) {
  return Folder + QString(Relative).replace(u'\\', QDir::separator());
}

QString FindPath(const QString& Folder, const QString& Relative) {
  const TZResolvedPath Found = ResolvePath(Folder, Relative, TZLinks::Follow);
  return Found.Status == TZResolvedPath::Ambiguous ? JoinPath(Folder, Relative) : Found.Path;
}

bool IsPlainText(const QByteArray& Bytes) {
  for (const char C : Bytes)
    if (static_cast<unsigned char>(C) < 0x20 || C == 0x7f) return false;
  return QString::fromUtf8(Bytes).toUtf8() == Bytes;
}

QString SlashedPath(QString Path) { return Path.replace(u'\\', u'/'); }

QString ShownPath(const QString& Path) { return QDir::toNativeSeparators(SlashedPath(Path)); }
