/*
 * Resolves a relative path one name at a time beneath a folder, asking the file system for each
 * name as written and listing the folder when a match ignoring case may be needed. Each way out of
 * the walk goes through the lambda Finish, which puts the names found so far before the rest as
 * written. Listings come from the innermost TZListingCache open on the thread, or straight from
 * the file system when there is none.
 */
#include "platform/ZResolvePath.h"

#include <QDir>

#include "platform/ZFileSystem.h"
#include "platform/ZPathCase.h"

namespace {

// The innermost cache open on this thread. Caches chain through FOuter, so they must be closed on
// the same thread in the reverse order of their opening, as scoped locals are.
thread_local TZListingCache* GCache = nullptr;

bool ListNames(TZFileSystem& Fs, const QString& Folder, QStringList* Names) {
  return GCache ? GCache->List(Folder, Names) : Fs.ListFolder(Folder, Names, nullptr);
}

QStringList NamesOf(const QString& Relative) {
  QStringList Names;
  for (const QString& Name : QString(Relative).replace(u'\\', u'/').split(u'/'))
    if (!Name.isEmpty() && Name != u".") Names << Name;
  return Names;
}

// What Path names, a link followed where links are followed.
TZNameKind KindOf(TZFileSystem& Fs, const QString& Path, TZLinks Links) {
  const TZNameKind Kind = Fs.NameKind(Path);
  // Under Follow, a link that leads to neither a folder nor a file counts as None, like a name
  // that is not there.
  if (Kind != TZNameKind::Link || Links == TZLinks::Refuse) return Kind;
  if (Fs.DirExists(Path)) return TZNameKind::Folder;
  return Fs.FileExists(Path) ? TZNameKind::File : TZNameKind::None;
}

}  // namespace

TZListingCache::TZListingCache() : FOuter(GCache) { GCache = this; }

TZListingCache::~TZListingCache() { GCache = FOuter; }

bool TZListingCache::List(const QString& Folder, QStringList* Names) {
  auto It = FListings.find(Folder);
  if (It == FListings.end()) {
    QStringList Found;
    const bool Listed = FileSystem().ListFolder(Folder, &Found, nullptr);
    // A failed listing is kept too, as nullopt, so that folder is not tried again while the cache
    // is open.
    It = FListings.emplace(Folder, Listed ? std::optional(Found) : std::nullopt).first;
  }
  if (!It->second) return false;
  *Names = *It->second;
  return true;
}

TZResolvedPath ResolvePath(const QString& Folder, const QString& Relative, TZLinks Links) {
  TZFileSystem& Fs = FileSystem();
  const QChar Sep = QDir::separator();
  const QStringList Wanted = NamesOf(Relative);
  TZResolvedPath Result;
  QString Reached = Folder;
  // A path that ends with a separator names no file, and keeps saying so.
  const bool Trailing = Relative.endsWith(u'\\') || Relative.endsWith(u'/');
  // From must equal the number of names already in Result.Names, or the rest of Wanted would be
  // joined on with a gap or a repeat.
  const auto Finish = [&](TZResolvedPath::TZStatus Status, qsizetype From) {
    Result.Status = Status;
    Result.Existing = From;
    Result.Names << Wanted.mid(From);
    Result.Path = Folder + Result.Names.join(Sep) + (Trailing ? QString(Sep) : QString());
    Result.Trailing = Trailing;
    return Result;
  };
  for (qsizetype I = 0; I < Wanted.size(); ++I) {
    QString Name = Wanted[I];
    TZNameKind Kind = KindOf(Fs, Reached + Name, Links);
    // Not there as written (or, where names ignore case, perhaps in another case on
    // disk): the folder's names that match ignoring case.
    if (Kind == TZNameKind::None || KFileNameCase == Qt::CaseInsensitive) {
      QStringList Present;
      if (ListNames(Fs, Reached, &Present)) {
        QStringList Matches;
        for (const QString& Other : Present)
          if (Other.compare(Name, Qt::CaseInsensitive) == 0) Matches << Other;
        // An exact hit wins over other spellings, so several matches are refused only when the
        // name as written is absent.
        if (Matches.size() > 1 && Kind == TZNameKind::None) {
          Matches.sort();
          for (const QString& Match : Matches) Result.Matches << Reached + Match;
          return Finish(TZResolvedPath::Ambiguous, I);
        }
        if (Matches.size() == 1 && Matches.first() != Name) {
          Name = Matches.first();
          // The kind found for the name as written says nothing of the one on disk, which may be a
          // link.
          Kind = KindOf(Fs, Reached + Name, Links);
        }
      }
    }
    if (Kind == TZNameKind::Link) {
      Result.Link = Reached + Name;
      return Finish(TZResolvedPath::CrossesLink, I);
    }
    if (Kind == TZNameKind::None) return Finish(TZResolvedPath::Missing, I);
    Result.Names << Name;
    const bool Last = I + 1 == Wanted.size();
    // The file itself exists and is already in Names, hence I + 1.
    if (!Last && Kind != TZNameKind::Folder) return Finish(TZResolvedPath::NotAFolder, I + 1);
    Reached += Name + Sep;
  }
  return Finish(TZResolvedPath::Found, Wanted.size());
}
