// The names that zelt-pack build puts into the lists: what a list path can hold, the
// names of the data folder's own files, the patch files' names.
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <vector>

// A list path is at most this many bytes of Windows-1252.
constexpr int KListPathLimit = 255;

// Why the relative path Path (with "/") cannot go into a list, or empty text: a
// backslash in a name (the lists' separator), a character outside Windows-1252 or
// that Windows file names cannot hold, more than KListPathLimit bytes, or "null"
// (the lists' missing value).
QString ListNameProblem(const QString& Path);

// The names at the top of the data folder that the build writes itself (lower case).
const QStringList& ReservedDataNames();

// Every spelling of the paths added, by letter case ignored: Windows takes names that
// differ only in letter case for one.
class TZSpellings {
 public:
  void Add(const QString& Path);
  // Two spellings of Path or of one of its folders, or an empty list.
  QStringList Clash(const QString& Path) const;

 private:
  QHash<QString, QStringList> FByLowerCase;
};

// For each game file of Paths (in order): the name of its patch files without the
// extension, the file's own name without its extension, a number added where two
// share one (letter case ignored), cut so that patches\<name>.unpatch fits a list.
std::vector<QString> PatchStems(const QStringList& Paths);
