// The patch files that turn a game text file into its translation and back, made
// with the patcher's own reading and writing code (patcher/text/ZTextFile.h), so
// that what zelt-pack build promises is what the installer does.
//
// A file pair is taken only when the patcher gives the bytes back exactly: both
// versions are read and written back as the patcher does, then the forward and the
// reverse patch are simulated on them (each changed line re-encoded, every other line
// kept as its bytes). Whatever the write-back would change (line ends other than
// CR LF, a last line without its line end, bytes that are not valid in the file's
// encoding, a change of encoding or of the number of lines) is refused with the
// reason, in French, and so are lines that changed place (a changed line holding the
// original text of another changed line): a line patch translates each line where it
// stands. zelt-pack build then ships such a file whole (tools/ZDataBuilder.h).
//
// Records: one per changed line, addressed by its number, with the whole old and new
// text. The patch file is in Windows-1252 when every text fits it, else in the game
// file's own UTF-16, else in UTF-8 with a byte-order mark; it is read back with the
// patcher's reader before it is accepted.
#pragma once

#include <QByteArray>
#include <QString>

#include "patcher/text/ZTextFile.h"

struct TZTextPatches {
  QByteArray Forward;  // original -> translation
  QByteArray Reverse;  // translation -> original
  TZTextEncoding FileEncoding = TZTextEncoding::Ansi;
  TZTextEncoding PatchEncoding = TZTextEncoding::Ansi;
  int LinesChanged = 0;
};

// True when the patcher, reading Bytes, meets a NUL character (its text would end
// there): a binary file, or UTF-16 without its byte-order mark.
bool HasNulCharacter(const QByteArray& Bytes);

// Makes the two patch files. Label (the game file's path with backslashes) goes into
// their comment line. False with the reason in Reason (French, without the file's
// name) when the patcher could not do the change both ways byte for byte.
bool MakeTextPatches(const QByteArray& Original, const QByteArray& Translated, const QString& Label,
                     TZTextPatches& Out, QString* Reason);

// "Windows-1252", "UTF-8", "UTF-16 LE", "UTF-16 BE".
QString EncodingName(TZTextEncoding Encoding);
