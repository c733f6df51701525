// The journal of a walk: what an installation or a removal is about to do to the game
// folder, written durably before the first change, so that a walk cut short (a
// failure, a crash, a kill) can always be taken back to the folder as it was before.
//
// Everything lives in the game folder under one hidden folder of the program's own,
// ".zelt-walk": the journal, the undo copy of each replaced or removed file (a hard
// link made before the change, so nothing is copied and no game file is ever
// missing), the temporary files of the walk's one-step replacements, the list of the
// folders that the installation made ("folders") and the record of the installed
// translation (patcher/game/ZWalkRecord.h), both kept while installed.
//
// Each undo is judged from what is on disk, so that it can be run again at any time
// and the whole journal undone whatever step the walk had reached:
//   replace / remove: a second name of the undo copy, when the copy is present, is
//                     renamed over the file (the copy itself stays until the journal
//                     is gone, so that an undo cut by a crash can be done again);
//   create:           the file, when present, is removed;
//   mkdir:            the folder, when present and empty, is removed;
//   rmdir:            the folder, when missing, is made again.
// The journal's format is in docs/walk-journal.md.
//
// Everything here acts beneath the game folder without following any link
// (TZConfinement), and makes each change durable before the journal that would undo
// it goes. The hidden folder must be a real folder of the game folder.
#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <functional>
#include <optional>
#include <vector>

struct TZOsError;

// The program's hidden folder in the game folder, and the files it holds.
inline constexpr char16_t KWalkFolderName[] = u".zelt-walk";
inline constexpr char16_t KWalkJournalName[] = u"journal";
inline constexpr char16_t KWalkFoldersName[] = u"folders";
inline constexpr char16_t KWalkLockName[] = u"lock";
// A journal longer than this is not the program's: it is refused unread.
inline constexpr qint64 KWalkJournalLimit = 16 * 1024 * 1024;

struct TZWalkStep {
  enum TZKind { Replace, Create, Remove, MakeFolder, RemoveFolder };
  TZKind Kind = Replace;
  QString Path;  // relative to the game folder, "/" between names
  QString Undo;  // the undo copy's name in the hidden folder (Replace, Remove)
  bool operator==(const TZWalkStep&) const = default;
};

struct TZWalkJournal {
  bool Install = true;
  std::vector<TZWalkStep> Steps;

  QByteArray Format() const;
  // nullopt for a journal that is cut, of another version, not UTF-8, or names a
  // path that a walk could not have written (one that leaves the game folder, holds a
  // control character, a name that Windows would change or another spelling of the
  // hidden folder, or lies in the hidden folder other than the files of the installed
  // state: KeptPathPlace, patcher/game/ZListEntry.h): such a journal is never acted
  // upon.
  static std::optional<TZWalkJournal> Parse(const QByteArray& Text);
};

// What stands at the hidden folder's name in a game folder, looked at without
// following it.
enum class TZHiddenFolder { Missing, Folder, File, Link };
TZHiddenFolder HiddenFolderState(const QString& GameDir);
// The sentence for a hidden folder's name taken by a file or a link, with what to do.
QString HiddenFolderMessage(const QString& GameDir, TZHiddenFolder State);
// Whether Name is one that the program makes in its hidden folder (the journal, the
// folder list, the lock, the undo copies and the temporary files of a walk). Only
// such names are ever removed from it.
bool IsWalkFileName(const QString& Name);

// The undo copy of File, Copy: a second name for it (a hard link), or where the
// volume has no hard links (FAT32, exFAT) a copy of its bytes and permissions, which
// takes its name only once whole and durable. False with Error on failure.
bool MakeUndoCopy(const QString& File, const QString& Copy, TZOsError* Error);
// The files of the hidden folder that stay while the translation is installed: the
// folder list and the record with its patches (patcher/game/ZWalkRecord.h). A walk
// writes and removes them as its steps; no clean-up or recovery ever touches them.
bool IsInstalledStateName(const QString& Name);

// The lines that an undo or a recovery writes; Error true for an error line.
using TZWalkLine = std::function<void(bool Error, const QString& Line)>;

// The hidden folder of GameDir (GameDir ends with a separator), with its separator.
QString WalkFolderOf(const QString& GameDir);
// GameDir + a journal path, made native.
QString WalkPath(const QString& GameDir, const QString& Relative);

// Writes the journal durably (temporary file, flush, rename, folder sync), making the
// hidden folder when missing. Throws EZFileError on failure.
void WriteWalkJournal(const QString& GameDir, const TZWalkJournal& Journal);

// Undoes every step of Journal, last first, then makes every change durable. Says
// what it brought back; false (with an error line each) when a step could not be
// undone or its folder not flushed. DryRun: only says what it would bring back.
bool UndoWalk(const QString& GameDir, const TZWalkJournal& Journal, const TZWalkLine& Line,
              bool DryRun = false);

// What a clean-up of the hidden folder did.
struct TZCleanUp {
  bool JournalGone = true;  // no journal is left, and its removal is durable
  int Removed = 0;          // the program's files removed
  int Left = 0;             // the program's files that could not be removed
};

// After a walk, done or undone: removes the journal first and makes that durable;
// then, and only then, the program's other files of the hidden folder except the
// lock and those of the installed state (IsInstalledStateName); then the hidden folder
// when empty. What stays is removed
// at the next start; names that the program does not make are never touched.
TZCleanUp CleanWalkFolder(const QString& GameDir);

enum class TZRecovery {
  Nothing,     // no walk was left behind
  Cleaned,     // leftovers of a finished walk removed
  Restored,    // an interrupted walk was undone
  Pending,     // (a dry run) an interrupted walk was found and told, not undone
  Damaged,     // a journal that cannot be read: nothing touched
  Failed,      // an undo failed; the journal stays for the next start
  NotAFolder,  // the hidden folder's name is a file or a link: nothing touched
};

// Finds what an interrupted walk left in GameDir and brings the folder back to its
// state before that walk, with information lines saying so. Install, when given, tells
// whether that walk was an installation (for Restored, Pending and Failed). DryRun:
// nothing is written; an interrupted walk is told with what its undo would do.
// GameFiles: the files that identify the game version (list paths), which no walk
// changes: a journal that names one of them is damaged, and nothing is undone.
TZRecovery RecoverWalk(const QString& GameDir, const TZWalkLine& Line, bool* Install = nullptr,
                       bool DryRun = false, const QStringList& GameFiles = {});

// The message that names a damaged journal.
QString DamagedJournalMessage(const QString& JournalPath);
