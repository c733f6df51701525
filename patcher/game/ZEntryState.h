// What the game folder holds for each entry of a file list, read from its content,
// and from that the state of the translation as a whole.
//
// Each entry is found as the game is without the translation (Original), as the
// translation leaves it (Translated), or neither (Changed: by the player or another
// program):
//   "$A" (install list)    absent: Original; the data folder's file (FileSHA1):
//                          Translated; any other content: the game's own file, which
//                          the installation replaces and keeps (Original), unless the
//                          record keeps the game's own file for that path already: then
//                          that file is Original, and any other content Changed; or
//                          unless the record names the file as one it added: Changed;
//   "$D" (uninstall list)  absent: Original; present: Translated, unless FileSHA1
//                          names other content (the player changed the added file);
//   "$R" (the record)      the file as installed (FileSHA1), or absent: Translated; the
//                          game's own (FilePatchedSHA1): Original; other content, or
//                          the kept copy missing from the hidden folder: Changed;
//   "$P" (either list)     the list's patch applies: the state before the list's walk;
//                          its reverse applies (every new text in place): the state
//                          after it; neither: Changed, naming the first lines that
//                          hold neither text. The file's digest, where the list gives
//                          one (FileSHA1 before the walk, FilePatchedSHA1 after it),
//                          is the quick answer; the patch lines are the proof. A
//                          file beyond the largest text read whole (KTextFileLimit,
//                          patcher/text/ZTextFile.h) is Changed, unread.
// A file that cannot be read is Unreadable: the walks' own checks tell why.
//
// Runs on its caller's thread, reading through the file-system seam; writes nothing.
#pragma once

#include <QString>
#include <QStringList>
#include <map>
#include <set>
#include <vector>

#include "patcher/text/ZTPTypes.h"

class TZTextPatcher;

enum class TZEntryState { Original, Translated, Changed, Unreadable };

struct TZEntryFinding {
  TZEntryState State = TZEntryState::Original;
  // Changed and Unreadable: what was found, as a clause ("il existe déjà avec un autre
  // contenu…") that the sentences of the walks and of the status complete.
  QString Why;
  // The file is byte for byte what the list's digest says for its state: a walk from
  // it must end on the list's other digest. Found by its lines only, the file holds
  // more than the list knows of (other line ends, lines the player edited outside the
  // patch), which a walk keeps: no digest can be expected after it.
  bool ByDigest = false;
  // A game file of the game's own stands at the entry's path, which the installation
  // replaces and keeps, or the record keeps it for the removal to give back.
  bool Replaces = false;
  // The file's SHA-1 where the state had to read it all (empty otherwise): a walk that
  // keeps the file by its digest need not read it again.
  QString Digest = {};
};

// Where the entries are read. Folders end with a separator.
struct TZEntryPlace {
  QString WorkingDir;  // the program's data: the files to add, the patch files
  QString GameDir;
  // The game files that the installed translation's record keeps, by list path
  // (patcher/game/ZWalkRecord.h): the digest of each as the game ships it.
  std::map<QString, QString> Kept = {};
  // The files that the record says the installed translation added (by the same key):
  // another content there is that file changed, not the game's own.
  std::set<QString> Added = {};
};

// The state of Entry of the install list (InstallList true) or of the uninstall list.
// An entry that no walk acts on (another tag, an unsafe path, "$D" in the install list,
// "$A" in the uninstall list) is Original.
TZEntryFinding FindEntryState(const TZTPFileHeader& Entry, bool InstallList,
                              const TZEntryPlace& Place, TZTextPatcher& Patcher);

enum class TZTranslationState {
  NotInstalled,  // every entry as the game is without the translation
  Installed,     // every entry as the translation leaves it
  Partly,        // a mix of the two: an installation or a removal cut short by hand
  Changed,       // some entries are neither (or cannot be read)
};

struct TZChangedEntry {
  QString File;  // the entry's path as the list gives it
  QString Why;
  // The file is byte for byte what the list's digest says for its state: a walk from
  // it must end on the list's other digest. Found by its lines only, the file holds
  // more than the list knows of (other line ends, lines the player edited outside the
  // patch), which a walk keeps: no digest can be expected after it.
  bool ByDigest = false;
};

struct TZTranslationFindings {
  TZTranslationState State = TZTranslationState::NotInstalled;
  // Entries the walks act on, by state (Unreadable ones are counted as Changed).
  int Original = 0;
  int Translated = 0;
  int Changed = 0;
  std::vector<TZChangedEntry> ChangedEntries;  // in list order
  // The game files that the translation replaces (or replaced), by list path as the
  // player reads it, in list order.
  QStringList Replaced;
  // One per entry of the list, in its order.
  std::vector<TZEntryFinding> Entries;

  int Total() const { return Original + Translated + Changed; }
  // What the buttons and commands offer: an installation where something is left to
  // install and nothing is changed; a removal where something is translated.
  bool CanInstall() const { return Changed == 0 && Original > 0; }
  bool CanUninstall() const { return Translated > 0; }
};

// Every entry of Entries, one list (InstallList true: the install list).
TZTranslationFindings FindTranslationState(const TZTPFileHeaderArr& Entries, bool InstallList,
                                           const TZEntryPlace& Place, TZTextPatcher& Patcher);

// What the player is told of the findings: one sentence of the state and what can be
// done, for the status line and zelt-pack status.
QString TranslationStateText(const TZTranslationFindings& Found);
// One line per changed entry: its file and why.
QStringList ChangedEntryLines(const TZTranslationFindings& Found);
// One line per game file that the translation replaces, kept for the removal.
QStringList ReplacedFileLines(const TZTranslationFindings& Found);
// "la ligne 12" / "les lignes 3, 5 et 9".
QString LineNumbersText(const QList<qint32>& Lines);
