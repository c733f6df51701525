// The game folder found through Steam: among every Steam of the user
// (platform/ZSteam.h), the one whose sourcemods folder holds the game wins (a DRX
// folder there; where several do, the first whose DRX holds the supported game
// version); else the first whose sourcemods folder exists; else the first one, whose
// folder the player is then told is missing. The others that hold a DRX folder are
// kept, so that the player can be told of them and led there.
//
// Reads only through FileSystem() (and the judge given); never throws.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "platform/ZSteam.h"

enum class TZGameDirState;

struct TZSteamGame {
  // Every Steam that names a folder, in the order looked at.
  std::vector<TZSteamFolder> Folders;
  // The index of the one taken in Folders; -1 without any Steam.
  int Chosen = -1;
  // The indices of the others whose sourcemods folder holds a DRX folder, in order.
  std::vector<int> AlsoWithGame;

  bool Found() const { return Chosen >= 0; }
  // The game folder of the one taken (its sourcemods folder + DRX, ending with a
  // separator), empty without Steam.
  QString GameDir() const;
  // The game folders of the others in AlsoWithGame, in order.
  QStringList OtherGameDirs() const;
};

// The game folder of a Steam's folder for source modifications.
QString SteamGameDirOf(const TZSteamFolder& Folder);

// Judge: what a game folder holds (TZDRPatcher::GameDirState); asked only where more
// than one DRX folder is there.
TZSteamGame ChooseSteamGame(std::vector<TZSteamFolder> Folders,
                            const std::function<TZGameDirState(const QString&)>& Judge);

// Where the game is in more than one Steam: the index in Game.Folders of the first of
// them whose game folder is not GameDir (the folder in use), so that the player can be
// led there; -1 where fewer than two hold it.
int OtherSteamGame(const TZSteamGame& Game, const QString& GameDir);

// The Steam's name for the player: "Steam", "Steam Flatpak", "Steam Snap".
QString SteamKindName(TZSteamKind Kind);
// "« DIR » (Steam Flatpak)": a game folder with the Steam it was found in.
QString SteamGameDirText(const TZSteamGame& Game, int Index);
