#include "patcher/game/ZListEntry.h"

#include <gtest/gtest.h>

#include <QDir>

namespace {

TEST(ListEntry, UnsafeListPathsAreTold) {
  for (const char* Safe : {"gameinfo.txt", "maps\\credits.bsp", "a/b.txt", "..x\\y..", "null", ""})
    EXPECT_TRUE(IsSafeRelativePath(QString::fromUtf8(Safe))) << Safe;
  for (const char* Unsafe :
       {"..\\outside.txt", "maps\\..\\..\\x", "a/../../b", "..", "\\root.txt", "/etc/passwd",
        "C:\\Windows\\x.dll", "c:x", "\\\\server\\share\\x", "a\\..", "a/..\\b"})
    EXPECT_FALSE(IsSafeRelativePath(QString::fromUtf8(Unsafe))) << Unsafe;
}

TEST(ListEntry, TagsAndPaths) {
  struct Case {
    const char* Tag;
    TZEntryKind Kind;
  };
  for (const Case& C : {Case{"$A", TZEntryKind::Add}, Case{"$P", TZEntryKind::Patch},
                        Case{"$D", TZEntryKind::Delete}, Case{"$a", TZEntryKind::Other},
                        Case{"", TZEntryKind::Other}, Case{"-1", TZEntryKind::Other}}) {
    TZTPFileHeader Entry;
    Entry.Tag.Assign(C.Tag);
    EXPECT_EQ(EntryKind(Entry), C.Kind) << C.Tag;
  }
  const QString Sep = QDir::separator();
  EXPECT_EQ(JoinPath(QStringLiteral("G") + Sep, QStringLiteral("maps\\a b.txt")),
            QStringLiteral("G") + Sep + QStringLiteral("maps") + Sep + QStringLiteral("a b.txt"));
  EXPECT_EQ(SlashedPath(QStringLiteral("maps\\sub\\x")), QStringLiteral("maps/sub/x"));
  EXPECT_TRUE(IsNullText(QStringLiteral("null")));
  EXPECT_FALSE(IsNullText(QStringLiteral("NULL")));
}

}  // namespace
