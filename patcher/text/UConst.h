// The French message templates of the two engines. Templates keep their "%s" and
// "%d" placeholders; subscribers fill them (patcher/report/ZReport.h). The two tables share
// numbers (1000 to 1002) with different meanings and never mix; both answer
// "Inconnue" for a code they lack.
#pragma once

#include <QString>
#include <QtGlobal>

#include "util/ZIOUtils.h"

using TZTextPatcherError = quint16;
using TZDRPatcherError = quint16;

// The text patcher's codes, grouped by thousands. The numbers are part of what the
// program shows and of the tables below; the names are for the code.
namespace ZTPError {
enum : TZTextPatcherError {
  // Copy
  CopySourceMissing = 1000,
  CopySourceInUse = 1001,
  CopySourceUnreadable = 1002,
  CopyTempNotCreated = 1003,
  CopyWriteFailed = 1004,
  CopyDestNotRemovable = 1005,
  CopyRenameFailed = 1006,
  // The bytes copied are not the file that was checked (TZCopyProof): the source
  // changed since, and the copy never took the destination's place.
  CopySourceChanged = 1007,
  // Patch
  PatchFileMissing = 2000,
  PatchTargetMissing = 2001,
  PatchFileInUse = 2002,
  PatchTargetInUse = 2003,
  PatchFileUnreadable = 2004,
  PatchTargetNotEditable = 2005,
  PatchFileEmpty = 2006,
  PatchLineOutOfRange = 2007,
  PatchLineMismatch = 2008,
  // Beyond KTextFileLimit (patcher/text/ZTextFile.h): refused before either is read.
  PatchTargetTooLarge = 2009,
  PatchFileTooLarge = 2010,
  // Delete
  DeleteFileMissing = 3000,
  DeleteFileInUse = 3001,
  DeleteFailed = 3002,
  // Load (binary file list)
  ListMissing = 4000,
  ListInUse = 4001,
  ListUnreadable = 4002,
  ListHeaderInvalid = 4003,
  ListEntryInvalid = 4004,
  // Convert (INI list)
  IniMissing = 5000,
  IniInUse = 5001,
  IniUnreadable = 5002,
  IniNoFilesCount = 5003,
  IniSectionMissing = 5004,
  IniSectionInvalid = 5005,
  IniNoEntry = 5006,
  // More entries accepted than a list can count (255): critical, nothing written; like
  // the other 5000 codes it has no message in the table.
  IniTooManyEntries = 5007,
  // reading a patch file
  PatchHeaderInvalid = 6000,
  PatchLineNumberInvalid = 6001,
  PatchTextBeforeLineNumber = 6002,
};
}  // namespace ZTPError

// The game patcher's own codes (the same numbers as the first copy codes, with
// other meanings: the two never mix).
namespace ZDRPError {
enum : TZDRPatcherError {
  ListNotFound = 1000,   // a list file is missing
  ListDamaged = 1001,    // a list file does not load
  SteamNotFound = 1002,  // Steam's folder for source modifications is unknown
};
}  // namespace ZDRPError

// The template of Code. For a file in use (1001, 2002, 2003, 3001, 4001), Use says why:
// read-only, no right to write it, on a read-only disk, or held by another program.
QString TextPatcherErrorMessage(TZTextPatcherError Code, TZFileUse Use = TZFileUse::Held);
QString DRPatcherErrorMessage(TZDRPatcherError Code);
// The cause of a failure to create, write, rename or delete a file, as a sentence for
// the player: a full disk, a missing right, a read-only disk, else the system's own
// description. Empty for the code 0.
QString OsCauseSentence(int Code);

// The messages of the end of a run (lines break with "\n\r"). The critical outcome of a
// failed source check before an installation or a removal: the program's own files
// are missing or altered.
// BadFile: the file found missing or altered, named when given.
QString CorruptedDataMessage(const QString& BadFile = QString());
// Steam's folder for source modifications is unknown at start: the game folder can be
// typed in the main window.
QString SteamMissingMessage();
// Before the folders where a missing list was looked for (RequirementsErrorText).
QString SearchedFoldersHeading();
// An installation (Install true) or a removal that logged errors. FirstProblem: the
// message of the first error (its file and its cause), said first when given;
// FolderState: what the run left in the game folder. Permission: the first problem is
// a right that the player lacks, which the manual method does not mend either: the
// message says what to do instead.
QString RunErrorsMessage(bool Install, const QString& FolderState = QString(),
                         const QString& FirstProblem = QString(), bool Permission = false);
// A clean installation or removal, naming the project's web page. Upgrade: the
// installation replaced another version, said as a clause ("la version 1.1 … remplace
// la version 1.0").
QString RunSuccessMessage(bool Install, const QString& WebPage,
                          const QString& Upgrade = QString());
