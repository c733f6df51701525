/*
 * Reads the tag, texts and relative paths of a file list's entries and decides which paths a walk
 * may act on. IsSafeEntry passes the game file through IsSafeGamePath, which needs both
 * IsSafeRelativePath and a Game verdict from KeptPathPlace, and the patch file through
 * IsSafeRelativePath alone. KeptPathPlace refuses backslashes, so a list's path goes through
 * SlashedPath first. Apart from FindPath, which looks at the disk, the functions work on text
 * alone and keep no state.
 */
#include "patcher/game/ZListEntry.h"

#include <QDir>
#include <QRegularExpression>
#include <algorithm>

#include "patcher/game/ZWalkJournal.h"
#include "platform/ZResolvePath.h"

namespace {

// The names of a list path, with either separator, as written; "." and empty names
// left out.
QStringList NamesOf(QString Path) {
  QStringList Names = Path.replace(u'\\', u'/').split(u'/', Qt::SkipEmptyParts);
  Names.removeAll(QStringLiteral("."));
  return Names;
}

// Windows drops the dots and blanks that end a name.
bool WindowsChanges(const QString& Name) { return Name.endsWith(u'.') || Name.endsWith(u' '); }

QString AsWindowsReads(QString Name) {
  while (WindowsChanges(Name)) Name.chop(1);
  return Name;
}

// 1 to 8 characters ending with "~" and digits, then perhaps a dot and up to 3: what
// Windows makes a long name's second, short name of ("GAMEIN~1.TXT", or "ZE3F2A~1"
// once a few are taken), which opens the long name's file.
bool IsShortNameShape(const QString& Name) {
  // The lookahead limits the part before the first dot to 8 characters: "GAMEIN~1.TXT" has 8 there
  // and matches, "readme~12345678.txt" has 15 and does not.
  static const QRegularExpression KShape(
      QStringLiteral("^(?=[^.]{1,8}(?:\\.|$))[^.]*~[0-9]+(?:\\.[^.]{0,3})?$"));
  return KShape.match(Name).hasMatch();
}

}  // namespace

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

bool IsSafeGamePath(const QString& Path) {
  return IsSafeRelativePath(Path) && KeptPathPlace(SlashedPath(Path)) == TZKeptPath::Game;
}

bool IsSafeEntry(const TZTPFileHeader& Entry) {
  return IsSafeGamePath(EntryText(Entry.FFile)) && IsSafeRelativePath(EntryText(Entry.PatchFile));
}

TZKeptPath KeptPathPlace(const QString& Path) {
  if (Path.isEmpty() || Path.contains(u'\\') || Path.endsWith(u'/') || !IsSafeRelativePath(Path))
    return TZKeptPath::Refused;
  const QStringList Names = NamesOf(Path);
  // "." names are already gone here; otherwise their dot would make WindowsChanges refuse
  // "./scripts/a.txt".
  if (Names.isEmpty() || std::any_of(Names.begin(), Names.end(), WindowsChanges))
    return TZKeptPath::Refused;
  const QString Hidden = QString::fromUtf16(KWalkFolderName);
  // The name is matched in any letter case but accepted only when Path itself starts with the
  // exact spelling and a slash, so ".ZELT-WALK/lock" and "./.zelt-walk/lock" are caught here and
  // refused.
  if (Names.first().compare(Hidden, Qt::CaseInsensitive) == 0)
    return Path.startsWith(Hidden + u'/') ? TZKeptPath::Hidden : TZKeptPath::Refused;
  return IsShortNameShape(Names.first()) ? TZKeptPath::Refused : TZKeptPath::Game;
}

bool MayNameFile(const QString& Path, const QString& File) {
  const auto Read = [](const QString& Text) {
    QStringList Names;
    for (const QString& Name : NamesOf(Text))
      if (const QString Read = AsWindowsReads(Name); !Read.isEmpty()) Names << Read;
    return Names;
  };
  const QStringList Names = Read(Path), Files = Read(File);
  if (Names.isEmpty() || Names.size() != Files.size()) return false;
  for (qsizetype I = 0; I < Names.size(); ++I)
    if (!IsShortNameShape(Names[I]) && Names[I].compare(Files[I], Qt::CaseInsensitive) != 0)
      return false;
  return true;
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
  // Bytes that are not UTF-8 decode to replacement characters, which encode to other bytes, so the
  // round trip fails.
  return QString::fromUtf8(Bytes).toUtf8() == Bytes;
}

QString SlashedPath(QString Path) { return Path.replace(u'\\', u'/'); }

QString ShownPath(const QString& Path) { return QDir::toNativeSeparators(SlashedPath(Path)); }
