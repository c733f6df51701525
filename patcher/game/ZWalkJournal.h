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
//   replace / remove: the undo copy, when present, is renamed back over the file;
//   create:           the file, when present, is removed;
//   mkdir:            the folder, when present and empty, is removed;
//   rmdir:            the folder, when missing, is made again.
// The journal's format is in docs/walk-journal.md.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

// The program's hidden folder in the game folder, and the files it holds.
inline constexpr char16_t KWalkFolderName[] = u".zelt-walk";
inline constexpr char16_t KWalkJournalName[] = u"journal";
inline constexpr char16_t KWalkFoldersName[] = u"folders";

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
  // nullopt for a journal that is cut, of another version, or names a path that
  // leaves the game folder: such a journal is never acted upon.
  static std::optional<TZWalkJournal> Parse(const QByteArray& Text);
};

// The files of the hidden folder that stay while the translation is installed: the
// folder list and the record with its patches (patcher/game/ZWalkRecord.h).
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

// Undoes every step of Journal, last first. Says what it brought back; false (with
// an error line each) when a step could not be undone.
bool UndoWalk(const QString& GameDir, const TZWalkJournal& Journal, const TZWalkLine& Line);

// After a walk, done or undone: removes the journal first, then every other file of
// the hidden folder except those of the installed state (IsInstalledStateName), then
// the hidden folder when empty. Best
// effort: what stays is removed at the next start.
void CleanWalkFolder(const QString& GameDir);

enum class TZRecovery {
  Nothing,   // no walk was left behind
  Cleaned,   // leftovers of a finished walk removed
  Restored,  // an interrupted walk was undone
  Damaged,   // a journal that cannot be read: nothing touched
  Failed,    // an undo failed; the journal stays for the next start
};

// Finds what an interrupted walk left in GameDir and brings the folder back to its
// state before that walk, with information lines saying so. Install, when given, tells
// whether that walk was an installation (for Restored and Failed).
TZRecovery RecoverWalk(const QString& GameDir, const TZWalkLine& Line, bool* Install = nullptr);

// The message that names a damaged journal.
QString DamagedJournalMessage(const QString& JournalPath);
