// TZTextPatcher: the engine behind every file operation of an installation or a
// removal: Copy and Delete, Patch (line patching from a patch file), Load (binary
// file list) and Convert (INI list to binary list).
//
// Foreseen failures never throw: the operation raises its family's error event with
// a code (patcher/text/UConst.h), stores the code as the last error and, for a
// critical code, ends. Unforeseen input/output failures (after the checks passed)
// throw EZFileError (platform/ZFileSystem.h), with every file released.
//
// Events are optional std::function handlers, raised synchronously on the thread
// that runs the operation; an unset one is skipped. The object has no lock: one
// thread at a time.
#pragma once

#include <QList>
#include <atomic>
#include <exception>
#include <functional>
#include <optional>
#include <utility>

#include "patcher/text/UConst.h"
#include "patcher/text/ZTPTypes.h"
#include "util/ZIOUtils.h"

class TZTextPatcher;

// Thrown by Copy and Patch when the stop flag given to SetStopFlag is set: the
// operation ends at once, its destination as before and its temporary file removed.
class EZStopped : public std::exception {
 public:
  const char* what() const noexcept override { return "stopped on request"; }
};

// How the records of a patch stand against the present text of a file.
struct TZPatchMatch {
  bool Forward = false;  // every old text in place, records taken in order: the patch applies
  bool Reverse = false;  // every new text in place, records taken last first: it was applied
  // The first lines (at most KPatchMatchNamed) that hold neither the old nor the new
  // text of their record, or that the file does not have.
  QList<qint32> Neither;
  // The first lines that hold the new text, when the patch applies neither way: a
  // file partly patched.
  QList<qint32> Done;
};
inline constexpr int KPatchMatchNamed = 5;

// What a copy proves of the bytes it writes before the copy takes its place (an added
// file against the list's digest of it): Written gets each block as it is written
// (the bytes themselves, not read again; see CopyInChunks for the thread it runs on),
// and Holds, once the copy is complete and flushed, tells whether they are the file
// that was checked. Both or neither are set.
struct TZCopyProof {
  std::function<void(const char* Data, qint64 Size)> Written;
  std::function<bool()> Holds;
};

using TZTPCopyFileStartEvent =
    std::function<void(TZTextPatcher* Sender, const QString& SourceFile, const QString& DestFile)>;
using TZTPCopyFileErrorEvent = std::function<void(TZTextPatcher* Sender, TZTextPatcherError Error,
                                                  const QString& Filename, qint64 Offset)>;
using TZTPCopyFileProgressEvent =
    std::function<void(TZTextPatcher* Sender, qint32 Current, qint32 Total)>;
using TZTPCopyFileCompleteEvent =
    std::function<void(TZTextPatcher* Sender, qint32 KBytesWritten, qint32 KBytesTotal)>;

using TZTPPatchFileStartEvent = std::function<void(TZTextPatcher* Sender, const QString& PatchFile,
                                                   const QString& FileToPatch)>;
using TZTPPatchFileErrorEvent = std::function<void(TZTextPatcher* Sender, TZTextPatcherError Error,
                                                   const QString& Filename, qint32 LineNumber)>;
using TZTPPatchFileProgressEvent =
    std::function<void(TZTextPatcher* Sender, qint32 Current, qint32 Total)>;
using TZTPPatchFileCompleteEvent =
    std::function<void(TZTextPatcher* Sender, qint32 LinesPatched, qint32 LinesTotal)>;

using TZTPDeleteFileStartEvent =
    std::function<void(TZTextPatcher* Sender, const QString& Filename)>;
using TZTPDeleteFileErrorEvent =
    std::function<void(TZTextPatcher* Sender, TZTextPatcherError Error, const QString& Filename)>;
using TZTPDeleteFileCompleteEvent =
    std::function<void(TZTextPatcher* Sender, const QString& Filename)>;

using TZTPLoadFileStartEvent = std::function<void(TZTextPatcher* Sender, const QString& Filename)>;
using TZTPLoadFileErrorEvent = std::function<void(TZTextPatcher* Sender, TZTextPatcherError Error,
                                                  const QString& Filename, qint64 Offset)>;
using TZTPLoadFileProgressEvent =
    std::function<void(TZTextPatcher* Sender, qint32 Current, qint32 Total)>;
using TZTPLoadFileCompleteEvent =
    std::function<void(TZTextPatcher* Sender, qint32 HeaderLoaded, qint32 HeaderCount)>;

using TZTPConvertListReadStartEvent =
    std::function<void(TZTextPatcher* Sender, const QString& Filename)>;
using TZTPConvertListReadErrorEvent = std::function<void(
    TZTextPatcher* Sender, TZTextPatcherError Error, const QString& Filename, const QString& Line)>;
using TZTPConvertListReadProgressEvent =
    std::function<void(TZTextPatcher* Sender, qint32 Current, qint32 Total)>;
using TZTPConvertListReadCompleteEvent = std::function<void(
    TZTextPatcher* Sender, const QString& Filename, qint32 ReadedSect, qint32 SectCount)>;
using TZTPConvertListWriteStartEvent =
    std::function<void(TZTextPatcher* Sender, const QString& Filename)>;
using TZTPConvertListWriteErrorEvent =
    std::function<void(TZTextPatcher* Sender, TZTextPatcherError Error, const QString& Filename)>;
using TZTPConvertListWriteProgressEvent =
    std::function<void(TZTextPatcher* Sender, qint32 Current, qint32 Total)>;
using TZTPConvertListWriteCompleteEvent = std::function<void(
    TZTextPatcher* Sender, const QString& Filename, qint32 HeaderWritten, qint32 HeaderCount)>;

using TZTPReadPatchStartEvent =
    std::function<void(TZTextPatcher* Sender, const QString& PatchFile)>;
using TZTPReadPatchErrorEvent = std::function<void(TZTextPatcher* Sender, TZTextPatcherError Error,
                                                   const QString& Filename, qint32 LineNumber)>;
using TZTPReadPatchProgressEvent =
    std::function<void(TZTextPatcher* Sender, qint32 Current, qint32 Total)>;
using TZTPReadPatchCompleteEvent =
    std::function<void(TZTextPatcher* Sender, qint32 LinesReaded, qint32 LinesTotal)>;

// Declares the backing field FEventName and the accessor OnName(), through which a
// subscriber assigns its handler: Patcher.OnCopyFileStart() = [](...) {...};
#define ZTP_EVENT(Name)                                              \
 public:                                                             \
  TZTP##Name##Event& On##Name() { return FEvent##Name; }             \
  const TZTP##Name##Event& On##Name() const { return FEvent##Name; } \
                                                                     \
 private:                                                            \
  TZTP##Name##Event FEvent##Name;

class TZTextPatcher {
  ZTP_EVENT(CopyFileStart)
  ZTP_EVENT(CopyFileError)
  ZTP_EVENT(CopyFileProgress)
  ZTP_EVENT(CopyFileComplete)
  ZTP_EVENT(PatchFileStart)
  ZTP_EVENT(PatchFileError)
  ZTP_EVENT(PatchFileProgress)
  ZTP_EVENT(PatchFileComplete)
  ZTP_EVENT(DeleteFileStart)
  ZTP_EVENT(DeleteFileError)
  ZTP_EVENT(DeleteFileComplete)
  ZTP_EVENT(LoadFileStart)
  ZTP_EVENT(LoadFileError)
  ZTP_EVENT(LoadFileProgress)
  ZTP_EVENT(LoadFileComplete)
  ZTP_EVENT(ConvertListReadStart)
  ZTP_EVENT(ConvertListReadError)
  ZTP_EVENT(ConvertListReadProgress)
  ZTP_EVENT(ConvertListReadComplete)
  ZTP_EVENT(ConvertListWriteStart)
  ZTP_EVENT(ConvertListWriteError)
  ZTP_EVENT(ConvertListWriteProgress)
  ZTP_EVENT(ConvertListWriteComplete)
  ZTP_EVENT(ReadPatchStart)
  ZTP_EVENT(ReadPatchError)
  ZTP_EVENT(ReadPatchProgress)
  ZTP_EVENT(ReadPatchComplete)

 public:
  TZTextPatcher();
  ~TZTextPatcher();
  TZTextPatcher(const TZTextPatcher&) = delete;
  TZTextPatcher& operator=(const TZTextPatcher&) = delete;

  // The five operations. Each runs to its end on the caller's thread; the outcome is
  // told by events and LastError().
  // Copy with Proof: a copy whose bytes do not hold fails with 1007 on SourceFile
  // (the source changed since it was checked), its temporary file removed and the
  // destination as it was.
  void Copy(const QString& SourceFile, const QString& DestFile, const TZCopyProof& Proof = {});
  void Patch(const QString& PatchFile, const QString& FileToPatch);
  // Patch, on the text that First's records leave (applied in memory, told by no
  // event): two patches in one replacement of the file. First is checked beforehand
  // (CheckPatch, then CheckPatchAfter for PatchFile).
  void PatchAfter(const QString& First, const QString& PatchFile, const QString& FileToPatch);
  void Delete(const QString& FilePath);
  void Load(const QString& FilePath);
  void Convert(const QString& SourceFile, const QString& DestFile);

  // The checks that Copy, Patch and Delete make before they change anything, alone:
  // nothing is written, no start, progress or completion event is raised, and each
  // problem found is reported as the operation reports it (its error event and
  // LastError()). Patch's check reads the patch and matches every record against
  // the present text of the file in memory. True when no problem was found.
  bool CheckCopy(const QString& SourceFile, const QString& DestFile);
  bool CheckPatch(const QString& PatchFile, const QString& FileToPatch);
  bool CheckDelete(const QString& FilePath);
  // CheckPatch for a patch that follows another one on the same file: the records of
  // First (checked on their own) are applied to the present text in memory, and those
  // of PatchFile matched against what they leave.
  bool CheckPatchAfter(const QString& First, const QString& PatchFile, const QString& FileToPatch);

  // Reads the patch and matches its records against the present text of the file in
  // memory, both ways (TZPatchMatch). A question, not an operation: no event is
  // raised and the last error stays as it was. nullopt when the patch yields no
  // record; EZFileError when either file cannot be read.
  std::optional<TZPatchMatch> MatchPatch(const QString& PatchFile, const QString& FileToPatch);

  // While *Flag is true, Copy (between chunks) and Patch (before it writes) throw
  // EZStopped. Null: never stopped. The flag may be set from any thread.
  void SetStopFlag(const std::atomic<bool>* Flag) { FStop = Flag; }

  // False for the codes that skip one item (2007, 2008, 4004, 5004, 5005, 6000 to
  // 6002), true for every other code.
  static bool IsCriticalError(TZTextPatcherError Code);
  // Read-and-clear: returns the most recent error code (0 when none) and resets it.
  TZTextPatcherError LastError();
  // Why the file of the latest in-use failure (1001, 2002, 2003, 3001, 4001, 5001)
  // could not be opened: read-only, or held by another program. Read it in that
  // failure's error event.
  TZFileUse LastFileUse() const { return FLastUse; }
  // The system's code of the latest failure to create, write, rename or delete a file
  // (1003, 1004, 1006, 3002): a full disk, a missing right. Read it in that failure's
  // error event.
  int LastOsError() const { return FLastOsError; }

  const TZTPMainHeader& MainHeader() const { return FMainHeader; }
  const TZTPFileHeaderArr& FileHeaders() const { return FFileHeaders; }
  quint16 BufferSize() const { return FBufferSize; }
  void SetBufferSize(quint16 Size) { FBufferSize = Size; }

 private:
  // The reading step of Patch: fills Lines from the patch file, raising the
  // OnReadPatch... events.
  void ReadPatch(const QString& PatchFile, TZTPPatchLineArr& Lines);
  // ReadPatch without its start, progress and completion events (and, Quiet,
  // without its error events and last error either).
  void ReadPatchMuted(const QString& PatchFile, TZTPPatchLineArr& Lines, bool Quiet);
  void ThrowIfStopped() const {
    if (FStop && FStop->load(std::memory_order_relaxed)) throw EZStopped();
  }
  // The access checks of Patch and CheckPatch, in their order: the code and the file
  // of the first that fails, none when all pass.
  std::optional<std::pair<TZTextPatcherError, QString>> PatchAccessProblem(
      const QString& PatchFile, const QString& FileToPatch);
  // Patch, after First when it is not empty.
  void PatchOn(const QString& First, const QString& PatchFile, const QString& FileToPatch);
  // CheckPatch, after First when it is not empty.
  bool CheckPatchOn(const QString& First, const QString& PatchFile, const QString& FileToPatch);
  QString RandomFileName(const QString& Path) const;
  // IsFileInUse, keeping the reason for LastFileUse().
  bool InUse(const QString& File);
  // For a file that is only read (a list, a file to copy, a patch file): held by
  // another program. Whether it could be written does not matter: a data folder
  // unpacked by another user or on a read-only medium is read as any other.
  bool HeldForReading(const QString& File);
  static QString ScrambleStr(const QString& S);
  static QString UnscrambleStr(const QString& S);
  static bool IsValidMainHeader(const TZTPMainHeader& Header);
  static bool IsValidFileHeader(const TZTPFileHeader& Entry);

  // Raises an event when it has a handler.
  template <typename THandler, typename... TArgs>
  void Fire(const THandler& Event, const TArgs&... Args) {
    if (Event) Event(this, Args...);
  }
  // The one reporting path of a foreseen failure: error event and last error. The
  // caller ends the operation after a critical code.
  template <typename THandler, typename... TArgs>
  void Report(const THandler& Event, TZTextPatcherError Code, const TArgs&... Args) {
    Fire(Event, Code, Args...);
    FLastError = Code;
  }

  TZTPMainHeader FMainHeader;
  TZTPFileHeaderArr FFileHeaders;
  quint16 FBufferSize = 512;
  TZTextPatcherError FLastError = 0;
  TZFileUse FLastUse = TZFileUse::Free;
  int FLastOsError = 0;
  const std::atomic<bool>* FStop = nullptr;
};

#undef ZTP_EVENT
