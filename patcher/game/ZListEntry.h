// What the game patcher, the walk and the walk's journal read from one entry of a file
// list (TZTPFileHeader, patcher/text/ZTPTypes.h): its tag, its texts, the "null" that
// marks a missing value, and the relative paths it names.
//
// Relative paths in the lists are written with backslashes (the lists are made on
// Windows) and become native separators when joined to a folder. A path that is
// absolute, names a drive or a root, or holds a ".." component is unsafe: it never
// leaves the check, so nothing outside the folder it is joined to is touched. A game
// file's path that Windows would read otherwise, or that spells the program's hidden
// folder, is unsafe too (IsSafeGamePath).
#pragma once

#include <QString>

#include "patcher/text/ZTPTypes.h"
#include "util/ZCodePage.h"

// The three kinds of entry, by their tags.
enum class TZEntryKind {
  Add,     // "$A": a file the installation adds (and a removal leaves alone)
  Patch,   // "$P": a game text file rewritten from a patch file
  Delete,  // "$D": a file the removal deletes
  // "$R": a game file that the installation replaced, which the removal gives back from
  // the copy kept in the hidden folder (the record's entries; FileSHA1 the file as
  // installed, FilePatchedSHA1 and PatchFileSHA1 the game's own, PatchFile the kept
  // copy's name there)
  Restore,
  Other,   // any other tag: no walk acts on it
};

TZEntryKind EntryKind(const TZTPFileHeader& Entry);

// A text field of an entry, from the ANSI code page.
template <int Capacity>
QString EntryText(const TZTPShortString<Capacity>& Field) {
  return FromAnsi(Field.Bytes());
}

// "null": the text that marks a missing value in a list field.
bool IsNullText(const QString& Text);

// Bytes that are UTF-8 and hold no control character (NUL included): what the text of
// a list's path can become in the files the walk keeps (its journal, the record).
bool IsPlainText(const QByteArray& Bytes);

// A relative list path is safe when it stays inside the folder it is joined to.
bool IsSafeRelativePath(const QString& Path);
// A list's path of a game file is safe when it stays inside the game folder and is one
// that the walk's journal and the record keep as they read it back: a game file's
// (KeptPathPlace below), so that a walk never writes a journal its recovery refuses.
bool IsSafeGamePath(const QString& Path);
// Both paths that an entry names are safe: FFile as a game file's, PatchFile as a
// relative path.
bool IsSafeEntry(const TZTPFileHeader& Entry);

// Where a path that the walk's journal or the record keeps leads ("/" between names).
enum class TZKeptPath {
  Refused,  // no walk writes it (KeptPathPlace)
  Game,     // a game file or folder, outside the hidden folder
  Hidden,   // in the hidden folder, spelt as the walk spells it: ".zelt-walk/" and the rest
};
// Every name of Path is judged as the file systems the program runs on would read it.
// Refused: an empty path, a backslash, a drive, a leading or a trailing "/", a ".."
// name, a name that Windows would change (ending with a dot or a blank: Windows drops
// them, so that ".zelt-walk." is the hidden folder), and as the first name any other
// spelling of the hidden folder (letter case, or reached through "./") or a name of the
// shape of a Windows short name ("ZELT-W~1", "GAMEIN~1.TXT"), which may stand for the
// hidden folder or a game file whatever its letters. "." and empty names elsewhere
// name no folder and are left out, as a walk leaves them out (platform/ZResolvePath.h):
// a list may hold them, and the record keeps a list's paths as the list writes them.
TZKeptPath KeptPathPlace(const QString& Path);
// Whether the list path Path may name the file File (a list path too) on one of those
// file systems: their names compared ignoring letter case and the dots and blanks
// that Windows drops at a name's end, "." and empty names left out; a name of Path of
// a short name's shape may be any name of its folder.
bool MayNameFile(const QString& Path, const QString& File);
// Folder (ending with a separator) + relative path with backslashes made native.
QString JoinPath(const QString& Folder, const QString& Relative);
// Folder + a list's relative path as found on disk (platform/ZResolvePath.h): where it
// does not exist as written, its names matched ignoring letter case, one match used
// (the lists are written on Windows); links followed. For the checks that only read;
// a walk resolves the paths it acts on itself, refusing links. A name that matches
// several gives the path as written.
QString FindPath(const QString& Folder, const QString& Relative);
// A list path as the walk's journal writes it: "/" between names.
QString SlashedPath(QString Path);
// A list path as the player reads it: the system's separator between names (the lists
// hold backslashes, which are no separator on Linux).
QString ShownPath(const QString& Path);
