// The program's one path splitter: the file name after the last separator (and on
// Windows after a drive colon), the folder before it.
#include "platform/ZPaths.h"

#include <gtest/gtest.h>

namespace {

// A path and the two parts expected of it, as UTF-8 text.
struct TZSplitCase {
  const char* Path;
  const char* Folder;
  const char* Name;
};

// Checks both halves of one split. The path goes into the message because every case of a table
// fails on the same two lines.
void ExpectSplit(const TZSplitCase& Case) {
  const QString Path = QString::fromUtf8(Case.Path);
  EXPECT_EQ(FolderOf(Path), QString::fromUtf8(Case.Folder)) << Case.Path;
  EXPECT_EQ(FileNameOf(Path), QString::fromUtf8(Case.Name)) << Case.Path;
}

// Only one separator is dropped from the folder, so "a//b" gives "a/", and the root of "/c.txt"
// leaves an empty folder.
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

// With mixed separators the last one of either kind decides: "C:\a/b\c" is cut before "c", and the
// "/" inside the folder stays as written.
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

// The third case needs both trims: the blanks outside the quotes must go before the pair can be
// seen, and those inside only after it is removed.
TEST(Paths, TypedFoldersAsPlayersPasteThem) {
  const QString Home = QStringLiteral("/home/joueur");
  struct Case {
    const char* Typed;
    const char* Folder;
  };
  const Case Cases[] = {
      {"  /jeux/DRX \t", "/jeux/DRX"},
      {"\"C:\\Program Files (x86)\\Steam\\steamapps\\sourcemods\\DRX\"",
       "C:\\Program Files (x86)\\Steam\\steamapps\\sourcemods\\DRX"},
      {" \" /jeux/DRX \" ", "/jeux/DRX"},
      {"\"", "\""},                        // a lone quote is no pair
      {"/jeux/\"DRX\"", "/jeux/\"DRX\""},  // quotes inside stay
      {"", ""},
  };
  for (const Case& C : Cases)
    EXPECT_EQ(TypedFolder(QString::fromUtf8(C.Typed), Home), QString::fromUtf8(C.Folder))
        << C.Typed;
#ifndef _WIN32
  EXPECT_EQ(TypedFolder(QStringLiteral("~/.steam/steam/steamapps/sourcemods/DRX"), Home),
            QStringLiteral("/home/joueur/.steam/steam/steamapps/sourcemods/DRX"));
  // The quotes go before the tilde is looked at, so a quoted one still becomes Home.
  EXPECT_EQ(TypedFolder(QStringLiteral("\"~\""), Home), Home);
  EXPECT_EQ(TypedFolder(QStringLiteral("~autre/DRX"), Home), QStringLiteral("~autre/DRX"));
  // Past the start of the text a tilde is an ordinary folder name.
  EXPECT_EQ(TypedFolder(QStringLiteral("/jeux/~/DRX"), Home), QStringLiteral("/jeux/~/DRX"));
#else
  EXPECT_EQ(TypedFolder(QStringLiteral("~/DRX"), Home), QStringLiteral("~/DRX"));
#endif
}

}  // namespace
