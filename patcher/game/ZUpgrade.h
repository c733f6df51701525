// An upgrade: the translation that the game folder's record says is installed (the
// recorded version, patcher/game/ZWalkRecord.h) replaced by the archive's in one walk.
//
// Every file that either version acts on is one item, the entries of both versions
// paired by their paths (letter case ignored: the lists are written on Windows), and
// each item is taken by the states of its entries (patcher/game/ZEntryState.h: the
// record's entries read as a removal list, the archive's as an install list):
//   already as the archive's version leaves it                      Keep
//   as the recorded version leaves it: taken back, then the
//   archive's installed over it (a text file patched back, then
//   patched again; an added file replaced by the new one)          Replace
//   only in the recorded version, as it leaves it                   RemoveOld
//   only in the recorded version, already as the game ships it     Keep
//   as the game ships it (for the archive's version)                InstallNew
//   in neither version's state, or acted on in two different ways  Blocked
// so that the files both versions leave alike are not touched at all.
#pragma once

#include <QString>
#include <vector>

#include "patcher/game/ZEntryState.h"
#include "patcher/text/ZTPTypes.h"

enum class TZUpgradeMove { Keep, RemoveOld, InstallNew, Replace, Blocked };

struct TZUpgradeItem {
  int Old = -1;  // its entry in the record, -1 when none
  int New = -1;  // its entry in the archive's install list, -1 when none
  TZUpgradeMove Move = TZUpgradeMove::Keep;
  QString Why;  // Blocked: why, as a clause ("il …")
};

// The items of an upgrade: first the files that only the recorded version acts on, in
// its order, then every entry of the archive's install list, in its order. Entries no
// walk acts on are left out. OldFound and NewFound: FindTranslationState over Old (as
// a removal list) and over New (as an install list).
std::vector<TZUpgradeItem> PlanUpgrade(const TZTPFileHeaderArr& Old,
                                       const TZTranslationFindings& OldFound,
                                       const TZTPFileHeaderArr& New,
                                       const TZTranslationFindings& NewFound);

// What the status tells of an upgrade.
struct TZUpgradeFindings {
  int Changes = 0;                      // items that the walk changes
  std::vector<TZChangedEntry> Blocked;  // the files that refuse it, with why
  bool CanUpgrade() const { return Blocked.empty() && Changes > 0; }
};
TZUpgradeFindings FindUpgrade(const TZTPFileHeaderArr& Old, const TZTranslationFindings& OldFound,
                              const TZTPFileHeaderArr& New, const TZTranslationFindings& NewFound);
