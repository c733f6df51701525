// The proof that zelt-pack build gives before it says yes: the program's own
// installation and removal through its setup session (patcher/game/ZSetupSession.h),
// step by step as the installer takes them (both lists, game version, installed
// state, source check, walk), run on a scratch game, each followed by a byte-for-byte
// comparison and by the installed state the program would find at its next start.
//
// The scratch game holds every folder of the original game and, of its files, those
// that the lists name or that identify the game version: every other file is the
// same in both trees (the comparison said so) and no list entry reaches it, so
// copying it would prove nothing. After the installation the scratch game must be
// exactly the translated tree restricted to those files plus the added ones, with
// the translated tree's folders and nothing else; after the removal, exactly the
// original one. The game version is checked against the table given (the build's
// own manifest), not against the digests compiled into the program.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "patcher/game/ZDRPatcher.h"

struct TZProofFailure {
  QString Path;  // the game file concerned (relative, with backslashes), or empty
  QString Reason;
};

struct TZProofInput {
  QString Data;      // the data folder the lists were written into
  QString Scratch;   // a new folder for the scratch game (made here)
  QString Original;  // the two trees
  QString Translated;
  TZGameVersion GameVersion;
  QStringList OriginalFolders;    // relative, with "/"
  QStringList TranslatedFolders;  // relative, with "/"
  QStringList Kept;               // files of the original copied into the scratch game:
                                  // the identifying ones, those patched or replaced
  QStringList Added;              // files the installation adds
};

// Phase 0 installation, 1 removal; Done and Total count the lists' entries.
using TZProofProgressEvent = std::function<void(int Phase, qint64 Done, qint64 Total)>;

// True when both runs went through without an error and each left the scratch game
// as expected; otherwise every failure found, with its file where there is one.
bool ProveData(const TZProofInput& Input, std::vector<TZProofFailure>& Failures,
               const TZProofProgressEvent& OnProgress);
