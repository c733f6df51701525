// The lists and the manifest that zelt-pack build writes: the INI source forms of
// the install and removal lists (Windows-1252, CR LF, comment lines naming the tool,
// entries sorted by path, added files first), their binary forms through the
// engine's own Convert, and the game-version manifest in sha1sum's form.
#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

#include "patcher/game/ZDRPatcher.h"
#include "patcher/text/ZTPTypes.h"

// Paths relative to the game folder (and, for added files and patch files, to the
// data folder), with backslashes.
struct TZAddedFile {
  QString Path;
  QString SHA1;
};

struct TZPatchedFile {
  QString Path;
  QString PatchFile;    // installation
  QString UnpatchFile;  // removal
  QString OriginalSHA1;
  QString TranslatedSHA1;
  QString PatchSHA1;
  QString UnpatchSHA1;
  int LinesChanged = 0;
};

// The entries of each list, in list order: "$A" then "$P" (install), "$D" then "$P"
// (removal), each group sorted by path. A file that replaces a game file is listed as
// an added one: the installation keeps the game's own file in the game folder's hidden
// folder when it finds one there, and the removal gives it back in place of the "$D".
TZTPFileHeaderArr InstallEntries(std::vector<TZAddedFile> Added,
                                 std::vector<TZPatchedFile> Patched);
TZTPFileHeaderArr UninstallEntries(std::vector<TZAddedFile> Added,
                                   std::vector<TZPatchedFile> Patched);

// The INI source of Entries with Comment (lines without ";", joined by "\n") above
// it. False when a text cannot be an INI value (a line break).
bool ListIni(const TZTPFileHeaderArr& Entries, const QString& Comment, QByteArray& Text);

// Turns the INI list Source into the binary list Dest with the engine's Convert and
// reads it back with Load: false, with a French message in Error, unless Load gives
// exactly Entries.
bool ConvertAndCheck(const QString& Source, const QString& Dest, const TZTPFileHeaderArr& Entries,
                     QString* Error);

// Writes zelt_install.ini and zelt_uninstall.ini into the folder Data, then their
// binary forms zelt_install and zelt_uninstall (ConvertAndCheck). Added and Replaced
// (the files that replace game files) make one group of the lists; they are told apart
// in the comment's counts only. False with a French message in Error.
bool WriteLists(const QString& Data, const std::vector<TZAddedFile>& Added,
                const std::vector<TZAddedFile>& Replaced, const std::vector<TZPatchedFile>& Patched,
                QString* Error);

// "<sha1>  <file>" per line, LF ends, the five files in table order (as
// res/game-version.sha1, which -DZELT_GAME_MANIFEST reads).
QByteArray GameManifest(const TZGameVersion& Table);
