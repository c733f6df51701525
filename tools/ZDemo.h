// The demo: a complete, deterministic setting for trying the installer without the
// real game. MakeDemo(Dir) creates
//   Dir/home/.steam/registry.vdf   Steam's file, SourceModInstallPath = Dir/sourcemods
//   Dir/sourcemods/DRX/            a game 1.0 (res/demo/original): the five identifying
//                                  files and text files in UTF-8, UTF-16 and
//                                  Windows-1252 that the translation patches
//   Dir/translated/                the same game with the translation applied
//                                  (res/demo/translated laid over res/demo/original)
//   Dir/archive/                   the installer's folder (its current folder), with
//   Dir/archive/DRX/               its data, made from the two games by zelt-pack
//                                  build (tools/ZDataBuilder.h): files to add, patch
//                                  and reverse patch files, both lists and their INI
//                                  sources, game-version.sha1, zelt_version (1.0)
//   Dir/lists/                     a copy of the two INI lists, for scripts that add
//                                  entries and convert them again
// Every byte is fixed: text files come from res/demo (kept in UTF-8 with LF there and
// written in their encoding with CR LF, as the patcher writes them back), binary
// files from a seeded generator. No digest is kept by hand: the build derives them.
// res/game-version.sha1 is the manifest of Dir/sourcemods/DRX; ZDemo_test fails when
// it drifts from the demo's original game.
#pragma once

#include <QString>
#include <QStringList>

#include "patcher/game/ZDRPatcher.h"

// Creates the demo under Dir (which must not exist or be empty). On failure returns
// false with a French message in Error.
bool MakeDemo(const QString& Dir, QString* Error);

// Adds to a demo made by MakeDemo a second version of its translation, 1.1, for trying
// upgrades: Dir/translated-1.1/ (1.0's translated game with one more line translated in
// scripts/chapters.txt, lisez-moi_drx_fr.txt rewritten, sound/vo/intro_fr.wav dropped
// and resource/fr/credits_fr.txt added in a folder of its own) and its data folder
// Dir/archive-1.1/DRX/, labelled 1.1 (the demo's own data is labelled 1.0).
bool MakeDemoNextVersion(const QString& Dir, QString* Error);

// The relative paths (with "/") of the files MakeDemo puts into the game folder.
QStringList DemoGameFiles();

// The demo game's version: the five identifying files with the digests of the bytes
// MakeDemo writes (what res/game-version.sha1 holds), whatever manifest the program
// was built with.
TZGameVersion DemoGameVersion();
