/*
 * Turns the list of Steam folders into one chosen game folder. ChooseSteamGame ranks each folder
 * by what lies on disk, asks the judge only to settle a choice between several DRX folders, and
 * keeps the winner and the other holders as indices into Folders. The remaining functions turn
 * those indices back into paths or text, so Folders must keep its order once the choice is made.
 */
#include "patcher/game/ZSteamGame.h"

#include <QDir>
#include <QStringList>

#include "patcher/game/ZDRPatcher.h"
#include "platform/ZFileSystem.h"

namespace {

// How well a Steam's folder serves: the lower the better.
enum TZRank { HoldsTheGame = 0, HoldsAFolder = 1, HasSourceMods = 2, NamesOnly = 3 };

}  // namespace

QString SteamGameDirOf(const TZSteamFolder& Folder) {
  const QChar Sep = QDir::separator();
  // Both kinds of slash are trimmed on every platform, so "C:\Steam" and "C:\Steam\" give the same
  // game folder.
  QString Base = Folder.SourceMods;
  while (Base.size() > 1 && (Base.endsWith(u'/') || Base.endsWith(u'\\'))) Base.chop(1);
  return Base + Sep + QStringLiteral("DRX") + Sep;
}

QString TZSteamGame::GameDir() const {
  return Found() ? SteamGameDirOf(Folders[std::size_t(Chosen)]) : QString();
}

QStringList TZSteamGame::OtherGameDirs() const {
  QStringList Dirs;
  for (const int Index : AlsoWithGame) Dirs << SteamGameDirOf(Folders[std::size_t(Index)]);
  return Dirs;
}

TZSteamGame ChooseSteamGame(std::vector<TZSteamFolder> Folders,
                            const std::function<TZGameDirState(const QString&)>& Judge) {
  TZSteamGame Game;
  Game.Folders = std::move(Folders);
  std::vector<TZRank> Ranks;
  std::vector<int> WithFolder;
  for (const TZSteamFolder& Folder : Game.Folders) {
    TZRank Rank = NamesOnly;
    try {
      if (FileSystem().DirExists(SteamGameDirOf(Folder))) {
        Rank = HoldsAFolder;
        // Ranks.size() is this folder's own index, since its rank is pushed only at the end of the
        // round, even after an exception.
        WithFolder.push_back(int(Ranks.size()));
      } else if (FileSystem().DirExists(Folder.SourceMods)) {
        Rank = HasSourceMods;
      }
    } catch (const std::exception&) {
      // A folder that cannot be looked at serves as little as a missing one.
    }
    Ranks.push_back(Rank);
  }
  // Only where the choice is open are the game files read.
  if (WithFolder.size() > 1)
    for (const int Index : WithFolder) {
      // A judge that throws leaves this value, so the folder keeps the rank HoldsAFolder and can
      // still be chosen.
      TZGameDirState State = TZGameDirState::NotTheGame;
      try {
        State = Judge(SteamGameDirOf(Game.Folders[std::size_t(Index)]));
      } catch (const std::exception&) {
      }
      if (State == TZGameDirState::Valid) Ranks[std::size_t(Index)] = HoldsTheGame;
    }
  // The comparison is strict, so the earliest of equals stays: ranks 2, 1, 1 move Chosen from 0 to
  // 1 and leave it there.
  for (int Index = 0; Index < int(Ranks.size()); ++Index)
    if (Game.Chosen < 0 || Ranks[std::size_t(Index)] < Ranks[std::size_t(Game.Chosen)])
      Game.Chosen = Index;
  for (const int Index : WithFolder)
    if (Index != Game.Chosen) Game.AlsoWithGame.push_back(Index);
  return Game;
}

int OtherSteamGame(const TZSteamGame& Game, const QString& GameDir) {
  if (Game.AlsoWithGame.empty()) return -1;
  const auto Clean = [](const QString& Dir) {
    return QDir::cleanPath(QDir::fromNativeSeparators(Dir));
  };
  // AlsoWithGame is filled only when the chosen folder holds DRX too, so Chosen belongs among the
  // holders and comes first.
  std::vector<int> Holders{Game.Chosen};
  Holders.insert(Holders.end(), Game.AlsoWithGame.begin(), Game.AlsoWithGame.end());
  for (const int Index : Holders)
    if (Clean(SteamGameDirOf(Game.Folders[std::size_t(Index)])) != Clean(GameDir)) return Index;
  return -1;
}

QString SteamKindName(TZSteamKind Kind) {
  switch (Kind) {
    case TZSteamKind::Flatpak: return QStringLiteral("Steam Flatpak");
    case TZSteamKind::Snap: return QStringLiteral("Steam Snap");
    case TZSteamKind::Registry:
    case TZSteamKind::Native: break;
  }
  return QStringLiteral("Steam");
}

QString SteamGameDirText(const TZSteamGame& Game, int Index) {
  // Index is not checked: it must be a valid place in Folders, not the -1 that OtherSteamGame may
  // return.
  const TZSteamFolder& Folder = Game.Folders[std::size_t(Index)];
  return QStringLiteral("« %1 » (%2)").arg(SteamGameDirOf(Folder), SteamKindName(Folder.Kind));
}
