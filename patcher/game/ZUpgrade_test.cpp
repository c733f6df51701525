// How an upgrade takes each file: the entries of both versions paired by path, each
// pair taken by its two states. The states are given here as the entry-state unit
// would find them.
#include "patcher/game/ZUpgrade.h"

#include <gtest/gtest.h>

namespace {

using S = TZEntryState;
using M = TZUpgradeMove;

TZTPFileHeader Entry(const char* Tag, const char* File) {
  TZTPFileHeader E;
  E.Tag.Assign(Tag);
  E.FFile.Assign(File);
  E.PatchFile.Assign("p.patch");
  return E;
}

TZTranslationFindings Found(std::vector<TZEntryFinding> Entries) {
  TZTranslationFindings F;
  F.Entries = std::move(Entries);
  return F;
}

TZEntryFinding State(S Kind, bool ByDigest = false) {
  return {Kind, Kind == S::Changed ? QStringLiteral("il a changé") : QString(), ByDigest};
}

TEST(Upgrade, EachPairOfStatesGivesItsMove) {
  struct Case {
    const char* Why;
    const char *OldTag, *NewTag;
    TZEntryFinding Old, New;
    M Move;
  } const Cases[] = {
      {"already as the new version, by its digest", "$P", "$P", State(S::Translated, true),
       State(S::Translated, true), M::Keep},
      // Both patches' lines in place, but not the new file's digest: lines of the old
      // version may be left; the file is patched back and again.
      {"both versions' lines, not the new digest", "$P", "$P", State(S::Translated),
       State(S::Translated), M::Replace},
      {"the new version's lines only", "$P", "$P", State(S::Original), State(S::Translated),
       M::Keep},
      {"as the old version leaves it", "$P", "$P", State(S::Translated), State(S::Changed),
       M::Replace},
      {"as the game ships it", "$P", "$P", State(S::Original), State(S::Original), M::InstallNew},
      {"the player's lines", "$P", "$P", State(S::Changed), State(S::Changed), M::Blocked},
      {"unreadable, the checks tell", "$P", "$P", State(S::Original), State(S::Unreadable),
       M::InstallNew},
      {"the old added file", "$D", "$A", State(S::Translated), State(S::Changed), M::Replace},
      {"the new added file", "$D", "$A", State(S::Translated), State(S::Translated, true), M::Keep},
      {"an added file gone", "$D", "$A", State(S::Original), State(S::Original), M::InstallNew},
      {"added by one version, patched by the other", "$D", "$P", State(S::Translated),
       State(S::Original), M::Blocked},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Why);
    const TZTPFileHeaderArr Old{Entry(C.OldTag, "scripts\\a.txt")};
    // The archive's list names it in another letter case: the same file.
    const TZTPFileHeaderArr New{Entry(C.NewTag, "Scripts\\A.txt")};
    const auto Items = PlanUpgrade(Old, Found({C.Old}), New, Found({C.New}));
    ASSERT_EQ(Items.size(), 1u);
    EXPECT_EQ(Items[0].Old, 0);
    EXPECT_EQ(Items[0].New, 0);
    EXPECT_EQ(Items[0].Move, C.Move);
    EXPECT_EQ(Items[0].Why.isEmpty(), C.Move != M::Blocked);
  }
}

// Files of one version only: the old version's first, in its order, then the new one's.
TEST(Upgrade, FilesOfOneVersionAreRemovedOrInstalled) {
  const TZTPFileHeaderArr Old{Entry("$D", "old.txt"), Entry("$P", "gone.txt"),
                              Entry("$D", "changed.txt"), Entry("$A", "ignored.txt")};
  const TZTPFileHeaderArr New{Entry("$A", "new.txt"), Entry("$P", "kept.txt"),
                              Entry("$D", "ignored.txt")};
  const auto Items =
      PlanUpgrade(Old, Found({State(S::Translated), State(S::Original), State(S::Changed), {}}),
                  New, Found({State(S::Original), State(S::Translated), {}}));
  ASSERT_EQ(Items.size(), 5u);
  EXPECT_EQ(Items[0].Move, M::RemoveOld);
  EXPECT_EQ(Items[1].Move, M::Keep);  // already as shipped
  EXPECT_EQ(Items[2].Move, M::Blocked);
  EXPECT_EQ(Items[3].Move, M::InstallNew);
  EXPECT_EQ(Items[4].Move, M::Keep);
  const TZUpgradeFindings Findings =
      FindUpgrade(Old, Found({State(S::Translated), State(S::Original), State(S::Changed), {}}),
                  New, Found({State(S::Original), State(S::Translated), {}}));
  EXPECT_EQ(Findings.Changes, 2);
  ASSERT_EQ(Findings.Blocked.size(), 1u);
  EXPECT_EQ(Findings.Blocked[0].File, QStringLiteral("changed.txt"));
  EXPECT_FALSE(Findings.CanUpgrade());
}

}  // namespace
