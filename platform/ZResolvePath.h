// Finding the file that a relative path of a list names beneath a folder: the one walk,
// name by name, that the checks of a walk and its steps rely on.
//
// The lists are written on Windows, where names ignore letter case, and must find the
// same files on Linux, where they do not. A name that does not exist as written is
// looked for among its folder's names ignoring case, as Windows does: one match is
// used, several are refused with their names. What does not exist keeps the case of
// the list, below the existing folders in their own case, so that what a walk makes
// lands in those folders. On Windows the names found are given their case on disk too,
// so that a walk records the same paths on both platforms.
//
// Beneath the game folder no symbolic link, junction or other reparse point is
// followed (TZLinks::Refuse): a path that crosses one is refused, naming it. The data
// folder is only read, and its links are followed (TZLinks::Follow).
//
// Everything goes through FileSystem(). Nothing is written.
#pragma once

#include <QString>
#include <QStringList>
#include <map>
#include <optional>

enum class TZLinks { Refuse, Follow };

struct TZResolvedPath {
  enum TZStatus {
    Found,        // every name exists
    Missing,      // the names from Existing on do not exist (a file to add, a folder to make)
    CrossesLink,  // Link is a symbolic link or reparse point on the way (TZLinks::Refuse)
    Ambiguous,    // a name matches several names of its folder ignoring case: Matches
    NotAFolder,   // the name before Existing is a file, where the path needs a folder
  };
  TZStatus Status = Missing;
  // The folder, then the names as found on disk and the rest as written, joined with
  // the platform's separator.
  QString Path;
  QStringList Names;       // the names after the folder, as Path has them
  qsizetype Existing = 0;  // how many of Names exist (all of them for Found)
  QString Link;            // CrossesLink: the link, as a full path
  QStringList Matches;     // Ambiguous: the names that match, as full paths, sorted
  bool Trailing = false;   // the path ended with a separator (Path keeps one)

  bool Ok() const { return Status == Found || Status == Missing; }
  // Names joined with "/": the path relative to the folder as a journal keeps it.
  QString Relative() const {
    return Names.join(u'/') + (Trailing ? QStringLiteral("/") : QString());
  }
};

// While a TZListingCache is open on this thread, ResolvePath lists each folder once:
// for a look at many paths during which nothing is made or removed (a walk's plan, the
// states of the entries), where names missing as written would otherwise have their
// folder listed again for each of them.
class TZListingCache {
 public:
  TZListingCache();
  ~TZListingCache();
  TZListingCache(const TZListingCache&) = delete;
  TZListingCache& operator=(const TZListingCache&) = delete;
  // The names of Folder, listed through FileSystem() once; false when it cannot be.
  bool List(const QString& Folder, QStringList* Names);

 private:
  std::map<QString, std::optional<QStringList>> FListings;
  TZListingCache* FOuter;
};

// Folder ends with a separator; Relative has "\" or "/" between names (empty and "."
// names are left out; a path that leaves the folder is the caller's to refuse first).
TZResolvedPath ResolvePath(const QString& Folder, const QString& Relative, TZLinks Links);
