/*
 * Plans an upgrade by pairing the entries of two lists by path and giving each pair, or each entry
 * left alone, one move drawn from the states found beforehand. PlanUpgrade indexes the new list,
 * walks the old one to emit its lone entries and note the pairs, then walks the new one to emit
 * the rest. FindUpgrade sums up that same plan, so the status and the plan cannot disagree.
 * Findings are matched to entries by index, so each must come from the list it is passed with.
 */
#include "patcher/game/ZUpgrade.h"

#include <QHash>

#include "patcher/game/ZListEntry.h"
#include "patcher/game/ZWalkText.h"

namespace {

// The entries a walk of that list acts on.
bool Acts(const TZTPFileHeader& Entry, bool InstallList) {
  if (!IsSafeEntry(Entry)) return false;
  // An added file is recorded as an Add when installing and as a Delete when removing, so each
  // list counts only its own kinds; a Patch counts in both.
  switch (EntryKind(Entry)) {
    case TZEntryKind::Add: return InstallList;
    case TZEntryKind::Delete:
    case TZEntryKind::Restore: return !InstallList;
    case TZEntryKind::Patch: return true;
    case TZEntryKind::Other: break;
  }
  return false;
}

QString KeyOf(const TZTPFileHeader& Entry) {
  // Gives "scripts\a.txt" and "Scripts\A.txt" the same key.
  return SlashedPath(EntryText(Entry.FFile)).toCaseFolded();
}

const TZEntryFinding& FindingOf(const TZTranslationFindings& Found, int Index) {
  // Static because a reference to it is returned; it stands in for an entry beyond the end of the
  // findings.
  static const TZEntryFinding KNone;
  return std::size_t(Index) < Found.Entries.size() ? Found.Entries[std::size_t(Index)] : KNone;
}

bool Unusable(TZEntryState State) {
  return State == TZEntryState::Changed || State == TZEntryState::Unreadable;
}

// A file that both versions act on.
TZUpgradeItem Both(int OldIndex, const TZTPFileHeader& Old, const TZEntryFinding& OldState,
                   int NewIndex, const TZTPFileHeader& New, const TZEntryFinding& NewState) {
  TZUpgradeItem Item{OldIndex, NewIndex, TZUpgradeMove::Keep, {}};
  // Only patch against non-patch matters: a Delete in the record and an Add in the archive agree,
  // a Delete and a Patch do not.
  const bool SameKind =
      (EntryKind(Old) == TZEntryKind::Patch) == (EntryKind(New) == TZEntryKind::Patch);
  if (!SameKind) {
    Item.Move = TZUpgradeMove::Blocked;
    Item.Why = WalkText(TZWalkText::ReasonTreatedOtherwise);
  } else if (NewState.State == TZEntryState::Translated &&
             (NewState.ByDigest || OldState.State != TZEntryState::Translated)) {
    // Found by its lines only, a file as the recorded version leaves it may hold more
    // of that version (lines the archive's does not translate): it is replaced.
    Item.Move = TZUpgradeMove::Keep;
  } else if (OldState.State == TZEntryState::Translated) {
    // Also reached when both versions' lines are found but not the new digest.
    Item.Move = TZUpgradeMove::Replace;
  } else if (NewState.State == TZEntryState::Original ||
             (NewState.State == TZEntryState::Unreadable && !Unusable(OldState.State))) {
    Item.Move = TZUpgradeMove::InstallNew;  // an unreadable file: the walk's checks tell why
  } else {
    Item.Move = TZUpgradeMove::Blocked;
    // The archive's state explains the refusal first; the record's reason serves only when that
    // state is neither Changed nor Unreadable.
    Item.Why = Unusable(NewState.State) ? NewState.Why : OldState.Why;
  }
  return Item;
}

}  // namespace

std::vector<TZUpgradeItem> PlanUpgrade(const TZTPFileHeaderArr& Old,
                                       const TZTranslationFindings& OldFound,
                                       const TZTPFileHeaderArr& New,
                                       const TZTranslationFindings& NewFound) {
  // Where two new entries share a key, the later index is kept.
  QHash<QString, int> NewByPath;
  for (int I = 0; I < int(New.size()); ++I)
    if (Acts(New[std::size_t(I)], true)) NewByPath.insert(KeyOf(New[std::size_t(I)]), I);
  QHash<int, int> OldOfNew;
  std::vector<TZUpgradeItem> Items;
  for (int I = 0; I < int(Old.size()); ++I) {
    const TZTPFileHeader& Entry = Old[std::size_t(I)];
    if (!Acts(Entry, false)) continue;
    if (const auto It = NewByPath.constFind(KeyOf(Entry)); It != NewByPath.cend()) {
      // No item yet: the pair is emitted in the second walk, at the place of its new entry.
      OldOfNew.insert(*It, I);
      continue;
    }
    const TZEntryFinding& State = FindingOf(OldFound, I);
    // A file of the recorded version alone is blocked in any state but Translated or Original,
    // since there would be no known way back.
    TZUpgradeItem Item{I, -1, TZUpgradeMove::Keep, {}};
    if (State.State == TZEntryState::Translated)
      Item.Move = TZUpgradeMove::RemoveOld;
    else if (State.State == TZEntryState::Original)
      Item.Move = TZUpgradeMove::Keep;
    else
      Item = {I, -1, TZUpgradeMove::Blocked, State.Why};
    Items.push_back(Item);
  }
  for (int I = 0; I < int(New.size()); ++I) {
    const TZTPFileHeader& Entry = New[std::size_t(I)];
    if (!Acts(Entry, true)) continue;
    const TZEntryFinding& State = FindingOf(NewFound, I);
    if (const auto It = OldOfNew.constFind(I); It != OldOfNew.cend()) {
      Items.push_back(Both(*It, Old[std::size_t(*It)], FindingOf(OldFound, *It), I, Entry, State));
      continue;
    }
    // Unlike above, only Changed blocks here; an unreadable file goes on as InstallNew.
    TZUpgradeItem Item{-1, I, TZUpgradeMove::Keep, {}};
    if (State.State == TZEntryState::Translated)
      Item.Move = TZUpgradeMove::Keep;
    else if (State.State == TZEntryState::Changed)
      Item = {-1, I, TZUpgradeMove::Blocked, State.Why};
    else
      Item.Move = TZUpgradeMove::InstallNew;
    Items.push_back(Item);
  }
  return Items;
}

TZUpgradeFindings FindUpgrade(const TZTPFileHeaderArr& Old, const TZTranslationFindings& OldFound,
                              const TZTPFileHeaderArr& New, const TZTranslationFindings& NewFound) {
  TZUpgradeFindings Result;
  for (const TZUpgradeItem& Item : PlanUpgrade(Old, OldFound, New, NewFound)) {
    if (Item.Move == TZUpgradeMove::Blocked) {
      // A pair is shown under the archive's spelling of its path; each item has at least one index
      // that is not -1.
      const TZTPFileHeader& Entry =
          Item.New >= 0 ? New[std::size_t(Item.New)] : Old[std::size_t(Item.Old)];
      Result.Blocked.push_back({ShownPath(EntryText(Entry.FFile)), Item.Why});
    } else if (Item.Move != TZUpgradeMove::Keep) {
      // Blocked items are not counted, so Changes may be above zero while CanUpgrade() is false.
      ++Result.Changes;
    }
  }
  return Result;
}
