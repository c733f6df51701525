#include "patcher/text/ZTextPatcher.h"

#include "patcher/text/ZTextFile.h"
#include "platform/ZFileSystem.h"
#include "util/ZIOUtils.h"

TZTextPatcher::TZTextPatcher() = default;

TZTextPatcher::~TZTextPatcher() {
  FMainHeader = TZTPMainHeader{};
  FFileHeaders.clear();
  FThreadVars = TZTPThreadRec{};
  TerminateThread();
}

// ---------------------------------------------------------------------------
// Operations: record the request, then run it.

void TZTextPatcher::Copy(const QString& SourceFile, const QString& DestFile) {
  FThreadVars = TZTPThreadRec{};
  FThreadVars.Action = tptaCopyFile;
  FThreadVars.CopySourceFile = SourceFile;
  FThreadVars.CopyDestFile = DestFile;
  Dispatch();
}

void TZTextPatcher::Patch(const QString& PatchFile, const QString& FileToPatch) {
  FThreadVars = TZTPThreadRec{};
  FThreadVars.Action = tptaPatchFile;
  FThreadVars.PatchFile = PatchFile;
  FThreadVars.FileToPatch = FileToPatch;
  Dispatch();
}

void TZTextPatcher::Delete(const QString& FilePath) {
  FThreadVars = TZTPThreadRec{};
  FThreadVars.Action = tptaDeleteFile;
  FThreadVars.DelFilePath = FilePath;
  Dispatch();
}

void TZTextPatcher::Load(const QString& FilePath) {
  FThreadVars = TZTPThreadRec{};
  FThreadVars.Action = tptaLoadFromFile;
  FThreadVars.LoadFilePath = FilePath;
  Dispatch();
}

void TZTextPatcher::Convert(const QString& SourceFile, const QString& DestFile) {
  FThreadVars = TZTPThreadRec{};
  FThreadVars.Action = tptaConvertList;
  FThreadVars.ConvSourceFile = SourceFile;
  FThreadVars.ConvDestFile = DestFile;
  Dispatch();
}

void TZTextPatcher::Dispatch() {
  // In threaded mode the caller starts the recorded operation with StartThread.
  if (FThreaded) return;
  RunBody(FThreadVars);
}

void TZTextPatcher::RunBody(const TZTPThreadRec& Vars) {
  try {
    switch (Vars.Action) {
      case tptaNull: break;
      case tptaCopyFile: CopyBody(Vars.CopySourceFile, Vars.CopyDestFile); break;
      case tptaPatchFile: PatchBody(Vars.PatchFile, Vars.FileToPatch); break;
      case tptaDeleteFile: DeleteBody(Vars.DelFilePath); break;
      case tptaLoadFromFile: LoadBody(Vars.LoadFilePath); break;
      case tptaConvertList: ConvertBody(Vars.ConvSourceFile, Vars.ConvDestFile); break;
    }
  } catch (...) {
    // An unforeseen failure ends the operation too; the caller gets the exception.
    FThreadRunning = false;
    throw;
  }
}

// ---------------------------------------------------------------------------
// Errors

bool TZTextPatcher::IsCriticalError(TZTextPatcherError Code) {
  switch (Code) {
    case 2007:
    case 2008:
    case 4004:
    case 5004:
    case 5005:
    case 6000:
    case 6001:
    case 6002: return false;
    default: return true;
  }
}

TZTextPatcherError TZTextPatcher::LastError() {
  const TZTextPatcherError Code = FLastError;
  FLastError = 0;
  return Code;
}

// ---------------------------------------------------------------------------
// Thread control. The program never switches the threaded mode on, so no worker
// exists: FThreadHandle stays 0 and these calls find nothing to act on.

void TZTextPatcher::StartThread() {
  if (!FThreaded || FThreadVars.Action == tptaNull) return;
  TerminateThread();
  RunBody(FThreadVars);
  FThreadVars.Action = tptaNull;
}

void TZTextPatcher::PauseThread() {
  if (FThreaded && FThreadHandle != 0 && !FThreadSuspended) FThreadSuspended = true;
}

void TZTextPatcher::ResumeThread() {
  if (FThreaded && FThreadHandle != 0 && FThreadSuspended) FThreadSuspended = false;
}

void TZTextPatcher::TerminateThread() {
  if (FThreadHandle == 0) return;
  FThreadHandle = 0;
  FThreadId = 0;
  FThreadRunning = false;
}

void TZTextPatcher::WaitFor() {}

// ===========================================================================
// Copy and delete



void TZTextPatcher::CopyBody(const QString& SourceFile, const QString& DestFile) {
  FThreadRunning = true;
  Q_UNUSED(SourceFile);
  Q_UNUSED(DestFile);
  FThreadRunning = false;
}



QString TZTextPatcher::RandomFileName(const QString& Path) const { return Path; }



void TZTextPatcher::DeleteBody(const QString& FilePath) {
  FThreadRunning = true;
  Q_UNUSED(FilePath);
  FThreadRunning = false;
}



// ===========================================================================
// File lists



void TZTextPatcher::LoadBody(const QString& FilePath) {
  FThreadRunning = true;
  Q_UNUSED(FilePath);
  FThreadRunning = false;
}



void TZTextPatcher::ConvertBody(const QString& SourceFile, const QString& DestFile) {
  FThreadRunning = true;
  Q_UNUSED(SourceFile);
  Q_UNUSED(DestFile);
  FThreadRunning = false;
}



QString TZTextPatcher::ScrambleStr(const QString& S) { return S; }



QString TZTextPatcher::UnscrambleStr(const QString& S) { return S; }



bool TZTextPatcher::IsValidMainHeader(const TZTPMainHeader& Header) {
  Q_UNUSED(Header);
  return false;
}



bool TZTextPatcher::IsValidFileHeader(const TZTPFileHeader& Entry) {
  Q_UNUSED(Entry);
  return false;
}



// ===========================================================================
// Line patching



void TZTextPatcher::PatchBody(const QString& PatchFile, const QString& FileToPatch) {
  FThreadRunning = true;
  const auto Fail = [this](TZTextPatcherError Code, const QString& File) {
    Report(FEventPatchFileError, Code, File, qint32(-1));
  };
  TZFileSystem& Fs = FileSystem();
  if (!Fs.FileExists(PatchFile)) return Fail(2000, PatchFile);
  if (!Fs.FileExists(FileToPatch)) return Fail(2001, FileToPatch);
  if (IsFileInUse(PatchFile)) return Fail(2002, PatchFile);
  if (IsFileInUse(FileToPatch)) return Fail(2003, FileToPatch);
  if (!CanOpenFile(PatchFile, KOpenReadExclusive)) return Fail(2004, PatchFile);
  if (!CanOpenFile(FileToPatch, KOpenReadWriteExclusive)) return Fail(2005, FileToPatch);

  TZTPPatchLineArr Records;
  ReadPatch(PatchFile, Records);
  if (Records.empty()) return Fail(2006, PatchFile);

  TZTextLines Target = TZTextLines::Load(FileToPatch);
  Fire(FEventPatchFileStart, PatchFile, FileToPatch);
  const qint32 Total = static_cast<qint32>(Records.size());
  qint32 Replaced = 0;
  for (const TZTPPatchLine& Record : Records) {
    if (Record.LineNumber < 1 || Record.LineNumber > Target.Count()) {
      Report(FEventPatchFileError, 2007, FileToPatch, Record.LineNumber);
      continue;
    }
    // Compared with the current text: an earlier record may have replaced the line.
    const qsizetype Index = Record.LineNumber - 1;
    if (!SameIgnoringCase(Target.Line(Index), Record.OldLine)) {
      Report(FEventPatchFileError, 2008, FileToPatch, Record.LineNumber);
      continue;
    }
    Target.SetLine(Index, Record.NewLine);
    ++Replaced;
    Fire(FEventPatchFileProgress, Replaced, Total);
  }
  // Written back even when nothing was replaced: line ends and the mark come out
  // the same way in every case.
  Target.Save(FileToPatch);
  Fire(FEventPatchFileComplete, Replaced, Total);
  FThreadRunning = false;
}

void TZTextPatcher::ReadPatch(const QString& PatchFile, TZTPPatchLineArr& Lines) {
  Lines.clear();
  const TZTextLines Text = TZTextLines::Load(PatchFile);
  const auto Fail = [&](TZTextPatcherError Code, qint32 Position) {
    Report(FEventReadPatchError, Code, PatchFile, Position);
  };
  TZTPPatchLine Record;
  qint32 Read = 0;
  qint32 Announced = 0;
  Fire(FEventReadPatchStart, PatchFile);

  // Line 0: ">" and the announced number of records, which only feeds progress.
  const QString First = Text.Count() > 0 ? Text.Line(0) : QString();
  const QStringView Header = TrimBlanks(First);
  if (Header.size() < 2 || Header.front() != u'>') return Fail(6000, -1);
  if (const std::optional<qint32> Count = ParseInteger(Header.sliced(1)))
    Announced = *Count;
  else
    Fail(6000, -1);

  for (qsizetype Position = 1; Position < Text.Count(); ++Position) {
    const QString Whole = Text.Line(Position);
    const QStringView Line = TrimLeadingBlanks(Whole);
    if (Line.isEmpty()) continue;
    const QStringView Rest = Line.sliced(1);  // blanks after the mark belong to the text
    const qint32 At = static_cast<qint32>(Position);
    switch (Line.front().unicode()) {
      case u'@':
        if (const std::optional<qint32> Number = ParseInteger(Rest))
          Record.LineNumber = *Number;
        else
          Fail(6001, At);
        break;
      case u'-':
        if (Record.LineNumber == -1)
          Fail(6002, At);
        else
          Record.OldLine = Rest.toString();
        break;
      case u'+':
        if (Record.LineNumber == -1)
          Fail(6002, At);
        else
          Record.NewLine = Rest.toString();
        break;
      case u'\\':
        if (Record.LineNumber != -1) {
          Lines.push_back(std::move(Record));
          Record = TZTPPatchLine{};
          ++Read;
          Fire(FEventReadPatchProgress, Read, Announced);
        }
        break;
      default: break;  // free text
    }
  }
  if (Read > 0) Fire(FEventReadPatchComplete, Read, Announced);
}
