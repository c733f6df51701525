// A file system that forwards every call to another one (the native one by default)
// and fails the calls that a test names: open, create, read, write, size, flush,
// close, remove, rename, chmod, folder sync, hard link, folder making, removal and
// listing, locking, and "in use" (an open refused as a
// sharing violation). It also records every call, so a test can first run an
// operation cleanly, then fail each recorded call in turn; and it runs a test's hook
// at a chosen call, to change the files under an operation at that very moment.
#pragma once

#include <functional>
#include <map>
#include <vector>

#include "platform/ZFileSystem.h"
#include "platform/ZOsErrorText.h"

enum class TZFileOp {
  Open,
  Create,
  Read,
  Write,
  Size,
  Flush,
  Close,
  Remove,
  Rename,
  CopyPermissions,
  SyncFolder,
  HardLink,
  MakeFolder,
  RemoveFolder,
  ListFolder,
  Lock
};

const char* FileOpName(TZFileOp Op);

struct TZFault {
  TZFileOp Op = TZFileOp::Open;
  QString PathPart;       // the call's path must contain this; empty matches any path
  int Skip = 0;           // matching calls let through before the first failure
  int Times = 1;          // failures to inject; -1 for every matching call from then on
  int Code = KOsIoError;  // OS code reported
  bool Sharing = false;   // report the failure as a sharing violation ("in use")
  bool Partial = false;   // Write: put half of the data on disk before failing
};

// Action runs once, at the matching call after Skip others, before that call goes on
// (and before any fault decides it). It should change files without the seam
// (testsupport/ZTestUtil.h), or its own calls are recorded too.
struct TZHook {
  TZFileOp Op = TZFileOp::Open;
  QString PathPart;  // the call's path must contain this; empty matches any path
  int Skip = 0;      // matching calls let through before the one it runs at
  std::function<void()> Action;
};

struct TZFileCall {
  TZFileOp Op;
  QString Path;
};

class TZFaultFileSystem final : public TZFileSystem {
 public:
  explicit TZFaultFileSystem(TZFileSystem& Base = NativeFileSystem());

  void Inject(const TZFault& Fault) { FFaults.push_back({Fault, 0, 0}); }
  void ClearFaults() { FFaults.clear(); }
  void Hook(TZHook Hook) { FHooks.push_back({std::move(Hook), 0}); }
  // Calls that reached this file system, in order; FileExists, DirExists, NameKind
  // and IsReadOnly are queries and are not recorded.
  const std::vector<TZFileCall>& Calls() const { return FCalls; }
  void ClearCalls() { FCalls.clear(); }
  int InjectedCount() const { return FInjected; }
  // Runs Hook before each recorded call reaches the base (or fails), with the call's
  // position among the recorded calls: a test changes the files there, as another
  // program would between two calls of the operation (a race, at a chosen moment).
  using TZCallHook = std::function<void(std::size_t Index, const TZFileCall& Call)>;
  void BeforeEachCall(TZCallHook Hook) { FBeforeCall = std::move(Hook); }

  // Decides whether the call fails and returns the fault that fires (nullptr when
  // none); records the call either way. Used by the open handles too.
  const TZFault* ShouldFail(TZFileOp Op, const QString& Path, TZOsError* Error);

  bool FileExists(const QString& Path) override { return FBase.FileExists(Path); }
  bool DirExists(const QString& Path) override { return FBase.DirExists(Path); }
  std::unique_ptr<TZFileHandle> Open(const QString& Path, TZAccess Access, TZShare Share,
                                     TZOsError* Error) override;
  std::unique_ptr<TZFileHandle> Create(const QString& Path, TZCreate How,
                                       TZOsError* Error) override;
  bool Remove(const QString& Path, TZOsError* Error) override;
  bool Rename(const QString& From, const QString& To, bool Replace, TZOsError* Error) override;
  bool IsReadOnly(const QString& Path) override { return FBase.IsReadOnly(Path); }
  bool CopyPermissions(const QString& From, const QString& To, TZOsError* Error) override;
  bool SyncFolder(const QString& Folder, TZOsError* Error) override;
  bool HardLink(const QString& From, const QString& To, TZOsError* Error) override;
  bool MakeFolder(const QString& Path, TZOsError* Error) override;
  bool RemoveFolder(const QString& Path, TZOsError* Error) override;
  bool ListFolder(const QString& Folder, QStringList* Names, TZOsError* Error) override;
  TZNameKind NameKind(const QString& Path) override { return FBase.NameKind(Path); }
  std::unique_ptr<TZFileLock> LockFile(const QString& Path, bool Create, TZOsError* Error) override;
  // A query like FileExists: not recorded, never failed; SetFreeSpace makes it answer
  // Bytes (a nearly full disk) instead of asking the base.
  qint64 FreeSpace(const QString& Folder, TZOsError* Error) override {
    return FFreeSpace >= 0 ? FFreeSpace : FBase.FreeSpace(Folder, Error);
  }
  void SetFreeSpace(qint64 Bytes) { FFreeSpace = Bytes; }
  // A query too; SetVolume makes Folder and what lies below it answer Id, as a mount
  // point would (the longest folder given wins).
  qint64 VolumeOf(const QString& Path, TZOsError* Error) override;
  void SetVolume(const QString& Folder, qint64 Id) { FVolumes[Folder] = Id; }

 private:
  struct TZArmed {
    TZFault Fault;
    int Seen;
    int Fired;
  };
  std::unique_ptr<TZFileHandle> Wrap(std::unique_ptr<TZFileHandle> File, const QString& Path);

  TZFileSystem& FBase;
  struct TZHookArmed {
    TZHook Hook;
    int Seen;  // matching calls so far; past Skip once it has run
  };
  std::vector<TZArmed> FFaults;
  std::vector<TZHookArmed> FHooks;
  std::vector<TZFileCall> FCalls;
  int FInjected = 0;
  qint64 FFreeSpace = -1;
  TZCallHook FBeforeCall;
  std::map<QString, qint64> FVolumes;  // SetVolume's answers, by folder
};
