// The demo: a complete, deterministic setting for trying the installer without the
// real game. MakeDemo(Dir) creates
//   Dir/home/.steam/registry.vdf   Steam's file, SourceModInstallPath = Dir/sourcemods
//   Dir/sourcemods/DRX/            a game 1.0: the five identifying files (the digests
//                                  of res/game-version.sha1) and text files in UTF-8,
//                                  UTF-16 and Windows-1252 that the translation patches
//   Dir/archive/                   the installer's folder (its current folder), with
//   Dir/archive/DRX/               its data: files to add in nested folders, patch and
//                                  reverse patch files, zelt_install, zelt_uninstall
//   Dir/lists/                     the INI sources of the two lists (res/demo/*.ini)
// Every byte is fixed: text files come from res/demo (kept in UTF-8 with LF there and
// written in their encoding with CR LF, as the patcher writes them back), binary
// files from a seeded generator. The digests in the INI lists are those of this
// content; ZDemo_test fails when the two drift apart.
#pragma once

#include <QString>
#include <QStringList>

#include "patcher/game/ZDRPatcher.h"

// Creates the demo under Dir (which must not exist or be empty). On failure returns
// false with a French message in Error.
bool MakeDemo(const QString& Dir, QString* Error);

// The relative paths (with "/") of the files MakeDemo puts into the game folder.
QStringList DemoGameFiles();

// The demo game's version: the five identifying files with the digests of the bytes
// MakeDemo writes (what res/game-version.sha1 holds), whatever manifest the program
// was built with.
TZGameVersion DemoGameVersion();
