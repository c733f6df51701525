// The sentences of the walks: what an installation, a removal, their undo and the
// recovery of an interrupted walk tell the player (log lines and the end of a run).
// Each is a template whose "%1", "%2"... WalkText fills in order.
#pragma once

#include <QString>

enum class TZWalkText {
  // The checks before the first change.
  FolderBlockedByFile,   // %1 folder to make
  PatchNoLongerApplies,  // %1 game file, %2 patch file
  CrossesLink,           // %1 path of the entry, %2 the link on it
  SeveralMatches,        // %1 path of the entry, %2 the names that match, quoted
  HiddenFolderIsFile,    // %1 the hidden folder's path
  HiddenFolderIsLink,    // %1 the hidden folder's path
  KeptWithoutRecord,     // %1 the record's path
  NotARegularFile,       // %1 game file (a FIFO, a socket, a device, a folder stands there)
  OtherVolume,           // %1 folder of the game on another volume, %2 game folder
  GameFileNotDeleted,    // %1 a file that identifies the game version
  // The game folder's lock.
  FolderBusy,        // %1 game folder
  FolderLockFailed,  // %1 game folder, %2 reason
  // The dry run's list of what would change (%1 the path).
  WouldMakeFolder,
  WouldAddFile,
  WouldReplaceFile,
  WouldPatchFile,
  WouldRemoveFile,
  WouldRemoveFolder,
  WouldKeepFile,
  WouldRestoreKept,
  NothingToChange,
  // Short of room on the game's volume: %1 game folder, %2 needed, %3 free, %4 to free.
  NoSpaceInstall,
  NoSpaceUninstall,
  // The steps.
  FolderNotMade,     // %1 folder, %2 reason
  FolderNotRemoved,  // %1 folder, %2 reason
  UndoCopyFailed,    // %1 game file, %2 reason
  GameFileKept,        // %1 game file, %2 its kept copy
  KeptFileGivenBack,   // %1 game file
  ReplacedGameFile,    // %1 game file (as the list names it)
  DataFileChanged,   // %1 file of the data folder whose copy is not what was checked
  DigestMismatch,    // %1 game file, %2 digest found, %3 digest expected
  // The undo of a walk, and where the folder stands.
  Undoing,
  StepNotUndone,       // %1 path, %2 reason
  FileRestored,        // %1 path
  AddedFileRemoved,    // %1 path
  AddedFolderRemoved,  // %1 path
  FolderRestored,      // %1 path
  UnchangedInstall,
  UnchangedUninstall,
  UndoneInstall,
  UndoneUninstall,
  NotUndone,
  // The recovery of an interrupted walk at the next start.
  LeftoversRemoved,           // %1 hidden folder
  InterruptedInstallFound,    // %1 game folder
  InterruptedUninstallFound,  // %1 game folder
  RecoveredInstall,
  RecoveredUninstall,
  RecoveryNoticeInstall,  // the dialog after a recovery
  RecoveryNoticeUninstall,
  RecoveryFailed,     // %1 game folder
  DamagedJournal,     // %1 journal, %2 its folder
  JournalNotRemoved,  // %1 journal
  LeftoversLeft,      // %1 hidden folder, %2 files left, %3 files found
  // What a dry run finds of an interrupted walk, nothing written.
  InterruptedInstallFoundDry,    // %1 game folder
  InterruptedUninstallFoundDry,  // %1 game folder
  WouldRestoreFile,              // %1 path
  WouldRemoveAddedFile,          // %1 path
  WouldRemoveAddedFolder,        // %1 path
  WouldRestoreFolder,            // %1 path
  LeftoversWouldGo,              // %1 hidden folder
  RecoveryPendingDry,            // after the dry run's list of the undo
  DamagedRecord,                 // %1 the record of the installed translation
  RecordSourcesDamaged,          // %1 the hidden folder, %2 the installed version
  // What an entry holds when it is neither as the game is without the translation nor
  // as the translation leaves it: clauses about the file ("il …"), completed below.
  ReasonNotAFile,
  ReasonNotKeptOriginal,   // the record keeps the game's own file for that path
  ReasonReplacedChanged,   // %1 the kept copy of the game's own file
  ReasonKeptMissing,       // %1 the kept copy of the game's own file
  ReasonMissing,
  ReasonOtherContent,
  ReasonAddedChanged,
  ReasonLinesNeither,      // %1 the lines (LineNumbersText)
  ReasonPartly,            // %1 the lines already translated
  ReasonUnreadable,        // %1 why
  ReasonTooLarge,          // %1 its size, %2 the largest text file read (ByteCountText)
  ReasonNoPatch,           // %1 patch file
  ReasonSeveralMatches,    // %1 the names that match, ignoring letter case
  OneLine,                 // %1 number
  SomeLines,               // %1 numbers but the last, %2 the last
  ReasonTreatedOtherwise,  // the two versions of an upgrade act on it in two ways
  // The walks over entries already in the state they lead to, or in neither state.
  AlreadyAdded,           // %1 game file
  AlreadyTranslated,      // %1 game file
  AlreadyRemoved,         // %1 game file
  AlreadyOriginal,        // %1 game file
  EntryBlocksInstall,     // %1 game file, %2 reason
  ChangedRefusesInstall,  // after the files that block an installation
  EntryKept,              // %1 game file, %2 reason
  RemovedExceptOne,       // the end of a removal that kept a file: %1 its path
  RemovedExceptSome,      // %1 how many, %2 their paths
  // A walk stopped on the player's request.
  StopRequested,
  StoppedInstall,
  StoppedUninstall,
  ConfirmStopInstall,  // the question before stopping
  ConfirmStopUninstall,
  // The state of the translation in a folder (status line, zelt-pack status).
  StateNotInstalled,
  StateInstalled,
  StatePartly,            // %1 files translated, %2 in all
  StateChangedRemovable,  // %1 OneChangedFile or SomeChangedFiles
  StateChangedOnly,       // %1 the same
  OneChangedFile,         // %1 path
  SomeChangedFiles,       // %1 how many
  ChangedFile,            // %1 path, %2 reason
  // The same with the record of the installed translation: %1 the installed version's
  // label, %2 the archive's.
  StateOtherVersion,
  StateOtherVersionBlocked,  // %3 OneBlockingFile or SomeBlockingFiles
  OneBlockingFile,           // %1 path
  SomeBlockingFiles,         // %1 how many
  StateNoArchive,            // %1 the installed version
  StateNoArchivePartly,      // %1 the installed version, %2 files in place, %3 in all
  StateNoArchiveNothing,     // the record's files are all gone
};

// A size for the player, in the units of Windows' French Explorer: "950 octets",
// "12,5 Ko", "3,2 Mo", "1,4 Go" (1 Ko = 1024 octets). RoundUp: the last digit rounded up
// (a size to free is never said smaller than it is).
QString ByteCountText(qint64 Bytes, bool RoundUp = false);

// The template of Id, its placeholders left as they are.
QString WalkTemplate(TZWalkText Id);

// The sentence Id with its placeholders filled by Args, in order.
template <typename... TArgs>
QString WalkText(TZWalkText Id, const TArgs&... Args) {
  if constexpr (sizeof...(Args) == 0)
    return WalkTemplate(Id);
  else
    return WalkTemplate(Id).arg(Args...);
}
