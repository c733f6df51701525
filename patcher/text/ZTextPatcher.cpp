#include "patcher/text/ZTextPatcher.h"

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
  Q_UNUSED(PatchFile);
  Q_UNUSED(FileToPatch);
  FThreadRunning = false;
}



void TZTextPatcher::ReadPatch(const QString& PatchFile, TZTPPatchLineArr& Lines) {
  Q_UNUSED(PatchFile);
  Lines.clear();
}
