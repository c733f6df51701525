// The program's one path splitter: the file name after the last separator (and on
// Windows after a drive colon), the folder before it.
#include "platform/ZPaths.h"

#include <gtest/gtest.h>

namespace {

struct TZSplitCase {
  const char* Path;
  const char* Folder;
  const char* Name;
};

void ExpectSplit(const TZSplitCase& Case) {
  const QString Path = QString::fromUtf8(Case.Path);
  EXPECT_EQ(FolderOf(Path), QString::fromUtf8(Case.Folder)) << Case.Path;
  EXPECT_EQ(FileNameOf(Path), QString::fromUtf8(Case.Name)) << Case.Path;
}

TEST(Paths, SplitAtTheLastSlash) {
  const TZSplitCase Cases[] = {
      {"/a/b/c.txt", "/a/b", "c.txt"},
      {"c.txt", "", "c.txt"},
      {"/c.txt", "", "c.txt"},
      {"/a/", "/a", ""},
      {"", "", ""},
      {"a//b", "a/", "b"},
  };
  for (const TZSplitCase& Case : Cases) ExpectSplit(Case);
}

TEST(Paths, BackslashesAndDriveColons) {
#ifdef _WIN32
  const TZSplitCase Cases[] = {
      {"C:\\Jeux\\DRX\\gameinfo.txt", "C:\\Jeux\\DRX", "gameinfo.txt"},
      {"C:gameinfo.txt", "C:", "gameinfo.txt"},
      {"C:\\a/b\\c", "C:\\a/b", "c"},
      {"\\\\serveur\\part\\f", "\\\\serveur\\part", "f"},
  };
#else
  // A backslash and a colon are ordinary characters of a POSIX file name.
  const TZSplitCase Cases[] = {
      {"/jeux/a\\b.txt", "/jeux", "a\\b.txt"},
      {"/jeux/C:x", "/jeux", "C:x"},
  };
#endif
  for (const TZSplitCase& Case : Cases) ExpectSplit(Case);
}

}  // namespace
