// Shared frame of the fuzz targets: an in-memory file system installed for the whole
// run (no system call per input), a text patcher whose events all go through the
// program's own log-line formatting, and a sink that reads every line so that the
// sanitizers see each byte the formatting produced.
#pragma once

#include <cstddef>
#include <cstdint>

#include "patcher/report/ZReport.h"
#include "patcher/text/ZTextPatcher.h"
#include "testsupport/ZMemoryFileSystem.h"

// The in-memory file system, emptied for each input.
TZMemoryFileSystem& FuzzFileSystem();

// Counts what the report produced; the count is read so nothing is optimised away.
class TZFuzzSink final : public TZReportSink {
 public:
  void WriteInfo(const QString& Line) override { Total += Line.size(); }
  void WriteError(const QString& Line) override { Total += Line.size(); }
  void Refresh() override { ++Total; }
  qsizetype Total = 0;
};

// Subscribes every event of Patcher, the ones the report knows through it and the
// list events by reading their arguments.
void AttachAll(TZTextPatcher& Patcher, TZReport& Report);

// Splits an input into two files: a 16-bit little-endian length, then that many
// bytes for the first file (cut to what is there), then the second file.
void SplitInput(const uint8_t* Data, size_t Size, QByteArray& First, QByteArray& Second);

// Runs Patch on the two files in the in-memory file system and aborts unless: no
// exception (the memory file system never fails a call), no other file appears, the
// patch file is never written, and a critical code leaves the target as it was.
void PatchAndCheck(const QByteArray& PatchBytes, const QByteArray& Target);

// What the readers of the journal and the record promise of a path they accept ("/"
// between names), read here on its own: no name is ".." or one that Windows would read
// otherwise (ending with a dot or a blank), and the game folder's first name, "." and
// empty names left out, may be the hidden folder when it is so spelt in any letter
// case, or has the shape of a Windows short name ("ZELT-W~1"), which may stand for any
// name.
bool NamesStayAsWritten(const QString& Path);
bool MayBeHiddenFolder(const QString& Path);
