/*
 * Checks the path and tag rules of list entries on text alone, with no file or folder made on
 * disk. The path verdicts are tables run by a loop; EXPECT macros let it go on after a failing
 * row, and the message shows that row's path. The tests share no state and can run in any order.
 */
#include "patcher/game/ZListEntry.h"

#include <gtest/gtest.h>

#include <QDir>

namespace {

TEST(ListEntry, UnsafeListPathsAreTold) {
  // In "..x\y.." the two dots are only part of longer names, so the path passes. The empty path
  // passes here too and is refused only by KeptPathPlace.
  for (const char* Safe : {"gameinfo.txt", "maps\\credits.bsp", "a/b.txt", "..x\\y..", "null", ""})
    EXPECT_TRUE(IsSafeRelativePath(QString::fromUtf8(Safe))) << Safe;
  // "maps\..\..\x" leaves the folder while "a\.." does not, yet both are refused: the check looks
  // for a ".." name and does not count how deep the path is.
  for (const char* Unsafe :
       {"..\\outside.txt", "maps\\..\\..\\x", "a/../../b", "..", "\\root.txt", "/etc/passwd",
        "C:\\Windows\\x.dll", "c:x", "\\\\server\\share\\x", "a\\..", "a/..\\b"})
    EXPECT_FALSE(IsSafeRelativePath(QString::fromUtf8(Unsafe))) << Unsafe;
}

// The journal's and the record's paths, judged name by name as each file system the
// program runs on reads them.
TEST(ListEntry, KeptPathsAreJudgedNameByName) {
  // The Game rows with names deeper down matter as much as the refusals: spellings of the hidden
  // folder and short names are judged for the first name only, while a final dot or blank is
  // refused in any name.
  struct {
    const char* Path;
    TZKeptPath Place;
    const char* Why;
  } const Cases[] = {
      {"scripts/titles.txt", TZKeptPath::Game, "a list's path"},
      {"resource/fr/Texte \xc3\xa9t\xc3\xa9 2.txt", TZKeptPath::Game, "spaces and accents"},
      {"./scripts/./a.txt", TZKeptPath::Game, "\".\" names, which a list may hold"},
      {"scripts//a.txt", TZKeptPath::Game, "an empty name between two"},
      {"maps/.zelt-walk/a", TZKeptPath::Game, "a folder of that name deeper down"},
      {"maps/A~1.BSP", TZKeptPath::Game, "a short name's shape deeper down"},
      {"~notes.txt", TZKeptPath::Game, "a tilde without digits"},
      {"readme~12345678.txt", TZKeptPath::Game, "longer than a short name"},
      {".zelt-walk/record", TZKeptPath::Hidden, "the hidden folder, as the walk spells it"},
      {".zelt-walk/lock", TZKeptPath::Hidden, "(what of it: the reader's to judge)"},
      {"", TZKeptPath::Refused, "an empty path"},
      {".", TZKeptPath::Refused, "no name at all"},
      {"scripts/", TZKeptPath::Refused, "a trailing separator"},
      {"/scripts/a.txt", TZKeptPath::Refused, "a leading separator"},
      {"scripts\\a.txt", TZKeptPath::Refused, "a backslash"},
      {"C:/a.txt", TZKeptPath::Refused, "a drive"},
      {"a.txt:stream", TZKeptPath::Refused, "a stream of a file (Windows)"},
      {"scripts/../../x", TZKeptPath::Refused, "a \"..\" name"},
      {".zelt-walk", TZKeptPath::Refused, "the hidden folder itself"},
      {"./.zelt-walk/record", TZKeptPath::Refused, "the hidden folder through \".\""},
      {".//.zelt-walk/lock", TZKeptPath::Refused, "through \".\" and an empty name"},
      {".ZELT-WALK/lock", TZKeptPath::Refused, "in another case"},
      {".zelt-walk./lock", TZKeptPath::Refused, "with a trailing dot, which Windows drops"},
      {".zelt-walk /lock", TZKeptPath::Refused, "with a trailing blank, which Windows drops"},
      {".zelt-walk.. ./lock", TZKeptPath::Refused, "with dots and blanks"},
      {"ZELT-W~1/lock", TZKeptPath::Refused, "its short name on Windows"},
      {"zelt-w~1/record", TZKeptPath::Refused, "its short name in lower case"},
      {"ZE3F2A~1/lock", TZKeptPath::Refused, "a short name of the hashed form"},
      {"GAMEIN~1.TXT", TZKeptPath::Refused, "a game file's short name"},
      {"scripts./titles.txt", TZKeptPath::Refused, "a folder that Windows would rename"},
      {"scripts/titles.txt ", TZKeptPath::Refused, "a file that Windows would rename"},
  };
  // fromUtf8 is needed for the row with accents, whose bytes are written as UTF-8 escapes.
  for (const auto& C : Cases)
    EXPECT_EQ(KeptPathPlace(QString::fromUtf8(C.Path)), C.Place) << C.Path << ": " << C.Why;
}

TEST(ListEntry, WhatMayNameAFile) {
  // The two paths cannot be swapped: "GAMEIN~1.TXT" as Path may name "gameinfo.txt", but as File
  // it would be compared letter by letter. A Path with no name left, "" or ".", names no file.
  struct {
    const char* Path;
    const char* File;
    bool Same;
  } const Cases[] = {
      {"base.fgd", "base.fgd", true},
      {"BASE.FGD", "base.fgd", true},
      {"./base.fgd", "base.fgd", true},
      {"base.fgd.", "base.fgd", true},
      {"base.fgd .", "base.fgd", true},
      {"maps/credits.bsp", "maps\\credits.bsp", true},
      {"maps//./Credits.bsp", "maps\\credits.bsp", true},
      {"maps./credits.bsp", "maps\\credits.bsp", true},
      {"GAMEIN~1.TXT", "gameinfo.txt", true},
      {"maps/CREDIT~1.BSP", "maps\\credits.bsp", true},
      {"base.fgd.bak", "base.fgd", false},
      {"sub/base.fgd", "base.fgd", false},
      {"credits.bsp", "maps\\credits.bsp", false},
      {"", "base.fgd", false},
      {".", "base.fgd", false},
  };
  for (const auto& C : Cases)
    EXPECT_EQ(MayNameFile(QString::fromUtf8(C.Path), QString::fromUtf8(C.File)), C.Same)
        << C.Path << " / " << C.File;
}

TEST(ListEntry, TagsAndPaths) {
  struct Case {
    const char* Tag;
    TZEntryKind Kind;
  };
  // The lower-case "$a" shows that tags are compared exactly; an empty or unknown tag gives Other,
  // not an error.
  for (const Case& C : {Case{"$A", TZEntryKind::Add}, Case{"$P", TZEntryKind::Patch},
                        Case{"$D", TZEntryKind::Delete}, Case{"$a", TZEntryKind::Other},
                        Case{"", TZEntryKind::Other}, Case{"-1", TZEntryKind::Other}}) {
    TZTPFileHeader Entry;
    Entry.Tag.Assign(C.Tag);
    EXPECT_EQ(EntryKind(Entry), C.Kind) << C.Tag;
  }
  // The separator comes from QDir so that the expected path holds on Windows and Linux alike; the
  // blank in "a b.txt" must survive.
  const QString Sep = QDir::separator();
  EXPECT_EQ(JoinPath(QStringLiteral("G") + Sep, QStringLiteral("maps\\a b.txt")),
            QStringLiteral("G") + Sep + QStringLiteral("maps") + Sep + QStringLiteral("a b.txt"));
  EXPECT_EQ(SlashedPath(QStringLiteral("maps\\sub\\x")), QStringLiteral("maps/sub/x"));
  EXPECT_TRUE(IsNullText(QStringLiteral("null")));
  EXPECT_FALSE(IsNullText(QStringLiteral("NULL")));
}

}  // namespace
