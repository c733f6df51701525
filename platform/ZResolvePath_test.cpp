// Resolving a list's path beneath a folder, over the in-memory file system (whose
// names are told apart by case, as on Linux): the names as written, matched ignoring
// case, several matches refused, links refused or followed, a file in a folder's place.
#include "platform/ZResolvePath.h"

#include <gtest/gtest.h>

#include <QDir>

#include "testsupport/ZMemoryFileSystem.h"

namespace {

// Sets up a game folder /g, a data folder /data and a folder /outside that a link in each of them
// leads to. /g holds both Maps and maps, which makes the ambiguous case possible.
class ResolvePathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Fs.AddFile("/g/resource/closecaption_english.txt", "cc");
    Fs.AddFile("/g/scripts/titles.txt", "t");
    Fs.AddFile("/g/Maps/a.bsp", "a");
    Fs.AddFile("/g/maps/b.bsp", "b");
    Fs.AddFile("/g/readme", "r");
    Fs.AddFile("/outside/x.txt", "x");
    Fs.AddLink("/g/lnk", "/outside");
    Fs.AddFile("/data/Resource/Fr.txt", "fr");
    Fs.AddLink("/data/linked", "/outside");
  }
  TZMemoryFileSystem Fs;
  // Must stay below Fs: members are destroyed in the reverse order of their declaration, so Scope
  // goes before the file system it was given.
  TZScopedFileSystem Scope{Fs};
};

TEST_F(ResolvePathTest, EachCase) {
  const QChar S = QDir::separator();
  // Gives an expected path the platform's separator, since ResolvePath joins names with it.
  // Relative is passed without this, as both "\" and "/" must be understood there.
  const auto N = [&](const char* Path) { return QString::fromLatin1(Path).replace(u'/', S); };
  // Existing counts the names found before the walk stopped. "RESOURCE\Fr\New.txt" gives 1, as
  // only resource is there, and "MAPS\a.bsp" gives 0, as its first name is already refused. A file
  // in a folder's place counts as found, so "readme\x.txt" gives 1.
  struct {
    const char* Name;
    const char* Folder;
    const char* Relative;
    TZLinks Links;
    TZResolvedPath::TZStatus Status;
    QString Path;
    qsizetype Existing;
    QStringList Matches;
  } const Cases[] = {
      {"as written",
       "/g/",
       "scripts\\titles.txt",
       TZLinks::Refuse,
       TZResolvedPath::Found,
       N("/g/scripts/titles.txt"),
       2,
       {}},
      {"letter case of Windows",
       "/g/",
       "Resource\\CloseCaption_English.txt",
       TZLinks::Refuse,
       TZResolvedPath::Found,
       N("/g/resource/closecaption_english.txt"),
       2,
       {}},
      {"a new file keeps its case below the folders found",
       "/g/",
       "RESOURCE\\Fr\\New.txt",
       TZLinks::Refuse,
       TZResolvedPath::Missing,
       N("/g/resource/Fr/New.txt"),
       1,
       {}},
      {"as written wins over other cases",
       "/g/",
       "maps/b.bsp",
       TZLinks::Refuse,
       TZResolvedPath::Found,
       N("/g/maps/b.bsp"),
       2,
       {}},
      {"two folders match ignoring case",
       "/g/",
       "MAPS\\a.bsp",
       TZLinks::Refuse,
       TZResolvedPath::Ambiguous,
       N("/g/MAPS/a.bsp"),
       0,
       {N("/g/Maps"), N("/g/maps")}},
      {"a link on the way",
       "/g/",
       "lnk\\x.txt",
       TZLinks::Refuse,
       TZResolvedPath::CrossesLink,
       N("/g/lnk/x.txt"),
       0,
       {}},
      {"a link matched ignoring case",
       "/g/",
       "LNK\\x.txt",
       TZLinks::Refuse,
       TZResolvedPath::CrossesLink,
       N("/g/LNK/x.txt"),
       0,
       {}},
      {"a file where a folder is needed",
       "/g/",
       "readme\\x.txt",
       TZLinks::Refuse,
       TZResolvedPath::NotAFolder,
       N("/g/readme/x.txt"),
       1,
       {}},
      {"the data folder matched ignoring case",
       "/data/",
       "resource\\fr.txt",
       TZLinks::Follow,
       TZResolvedPath::Found,
       N("/data/Resource/Fr.txt"),
       2,
       {}},
      {"the data folder's links are followed",
       "/data/",
       "linked\\x.txt",
       TZLinks::Follow,
       TZResolvedPath::Found,
       N("/data/linked/x.txt"),
       2,
       {}},
  };
  // No TZListingCache is open here, so each row lists its folders afresh.
  for (const auto& Case : Cases) {
    const TZResolvedPath Result =
        ResolvePath(N(Case.Folder), QString::fromLatin1(Case.Relative), Case.Links);
    EXPECT_EQ(Result.Status, Case.Status) << Case.Name;
    // Compared as std::string, which the test library prints as readable text when they differ.
    EXPECT_EQ(Result.Path.toStdString(), Case.Path.toStdString()) << Case.Name;
    EXPECT_EQ(Result.Existing, Case.Existing) << Case.Name;
    // The order counts: the matches are sorted, and capitals come first, so Maps stands before
    // maps.
    EXPECT_EQ(Result.Matches, Case.Matches) << Case.Name;
  }
  // Link names the entry as it is on disk, lnk, although the path asked for LNK and Path keeps
  // that spelling.
  const TZResolvedPath Link = ResolvePath(N("/g/"), "LNK/x.txt", TZLinks::Refuse);
  EXPECT_EQ(Link.Link.toStdString(), N("/g/lnk").toStdString());
  // Relative() joins with "/" on every platform, so the expected text does not go through N. The
  // folder found takes its case on disk, and the new names keep theirs.
  EXPECT_EQ(ResolvePath(N("/g/"), "Resource\\New\\a.txt", TZLinks::Refuse).Relative(),
            QStringLiteral("resource/New/a.txt"));
}

}  // namespace
