// The game version that the program checks for: the one compiled into it, or, for the
// program's own tests only, the manifest named by ZELT_TEST_GAME_MANIFEST (the demo's,
// so that the tests pass whatever manifest the build compiled in).
//
// The hook is as opt-in and test-only as ZELT_TEST_ANSWERS (app/ZTestAnswers.h): it is
// honoured only while ZELT_TEST_ANSWERS is set too (the mode in which the program's
// dialogs are answered for a test), and it never goes unnoticed: the program says so on
// standard error and in its window title. A manifest that cannot be read stops the
// program with a message instead of falling back to another version.
#pragma once

#include <QString>

#include "patcher/game/ZDRPatcher.h"

struct TZProgramGameVersion {
  TZGameVersion Version;
  QString TestManifest;  // the manifest read for a test, empty when none
  QString Error;         // why the test manifest was refused, empty when it was not
};

// Reads the environment once at start.
TZProgramGameVersion ProgramGameVersion();
// What the window title gains while a test manifest is in force.
QString TestManifestTitleMark();
