// The game manifest: the files that identify the supported game version, read from a
// sha1sum-style text file at run time (the one compiled into the program comes from
// the same format, patcher/game/GameVersion.cmake). zelt-pack reads one with
// --manifest, the program's tests with their opt-in hook (app/ZTestGameVersion.h).
//
// Accepted lines: "<40 hex>  <file>", "<40 hex> *<file>" (binary mode), and sha1sum's
// escaped form "\<40 hex>  <file with \\>"; the file with "\" or "/"; blank lines and
// "#" comments are skipped. Each of the five files (those of CompiledGameVersion(), in
// that order in the result) must be listed exactly once, and no other.
#pragma once

#include <QString>

#include "patcher/game/ZDRPatcher.h"

// Reads the manifest at Path into Version. On failure returns false with a French
// sentence in Error (the file and, for a bad line, its number) and leaves Version as
// it was.
bool ReadGameManifest(const QString& Path, TZGameVersion& Version, QString& Error);
