#include "testsupport/ZFaultFileSystem.h"

const char* FileOpName(TZFileOp Op) {
  switch (Op) {
    case TZFileOp::Open: return "open";
    case TZFileOp::Create: return "create";
    case TZFileOp::Read: return "read";
    case TZFileOp::Write: return "write";
    case TZFileOp::Size: return "size";
    case TZFileOp::Flush: return "flush";
    case TZFileOp::Close: return "close";
    case TZFileOp::Remove: return "remove";
    case TZFileOp::Rename: return "rename";
    case TZFileOp::CopyPermissions: return "chmod";
    case TZFileOp::SyncFolder: return "syncfolder";
    case TZFileOp::HardLink: return "link";
    case TZFileOp::MakeFolder: return "mkdir";
    case TZFileOp::RemoveFolder: return "rmdir";
    case TZFileOp::ListFolder: return "listfolder";
    case TZFileOp::Lock: return "lock";
  }
  return "?";
}

namespace {

// Owns the base handle and leaves in FError either the injected error or the base's. It keeps the
// path it was opened with, even after a rename. A handle destroyed without Close records no close
// call.
class TZFaultFile final : public TZFileHandle {
 public:
  TZFaultFile(TZFaultFileSystem& Owner, std::unique_ptr<TZFileHandle> Base, QString Path)
      : FOwner(Owner), FBase(std::move(Base)), FPath(std::move(Path)) {}

  qint64 Read(char* Buffer, qint64 Size) override {
    if (FOwner.ShouldFail(TZFileOp::Read, FPath, &FError)) return -1;
    return Keep(FBase->Read(Buffer, Size));
  }

  bool Write(const char* Data, qint64 Size) override {
    TZOsError Injected;
    if (const TZFault* Fault = FOwner.ShouldFail(TZFileOp::Write, FPath, &Injected)) {
      // Half is rounded down: 4 bytes put 2 on disk, 1 byte puts none. This goes straight to the
      // base, so it is not logged as a second write, and its result is dropped because the call
      // fails anyway.
      if (Fault->Partial) FBase->Write(Data, Size / 2);
      FError = Injected;
      return false;
    }
    return Keep(FBase->Write(Data, Size));
  }

  qint64 Size() override {
    if (FOwner.ShouldFail(TZFileOp::Size, FPath, &FError)) return -1;
    return Keep(FBase->Size());
  }

  bool Flush() override {
    if (FOwner.ShouldFail(TZFileOp::Flush, FPath, &FError)) return false;
    return Keep(FBase->Flush());
  }

  bool Close() override {
    // The base is closed before the fault is looked up, so an injected failure does not leave the
    // underlying file open. If both fail, the injected error is the one reported.
    const bool Closed = FBase->Close();
    if (FOwner.ShouldFail(TZFileOp::Close, FPath, &FError)) return false;
    return Keep(Closed);
  }

 private:
  template <typename T>
  T Keep(T Result) {
    // The base call ran while the argument was evaluated, so this reads the error as that call
    // left it, after a success too.
    FError = FBase->Error();
    return Result;
  }

  TZFaultFileSystem& FOwner;
  std::unique_ptr<TZFileHandle> FBase;
  QString FPath;
};

}  // namespace

TZFaultFileSystem::TZFaultFileSystem(TZFileSystem& Base) : FBase(Base) {}

const TZFault* TZFaultFileSystem::ShouldFail(TZFileOp Op, const QString& Path, TZOsError* Error) {
  FCalls.push_back({Op, Path});
  if (FBeforeCall) FBeforeCall(FCalls.size() - 1, FCalls.back());
  for (std::size_t I = 0; I < FHooks.size(); ++I) {
    TZHookArmed& Armed = FHooks[I];
    const TZHook& H = Armed.Hook;
    if (H.Op != Op || (!H.PathPart.isEmpty() && !Path.contains(H.PathPart))) continue;
    if (Armed.Seen++ != H.Skip) continue;
    const std::function<void()> Action = H.Action;  // the vector may grow meanwhile
    if (Action) Action();
  }
  for (TZArmed& Armed : FFaults) {
    const TZFault& F = Armed.Fault;
    if (F.Op != Op || (!F.PathPart.isEmpty() && !Path.contains(F.PathPart))) continue;
    if (Armed.Seen++ < F.Skip) continue;
    if (F.Times >= 0 && Armed.Fired >= F.Times) continue;
    ++Armed.Fired;
    ++FInjected;
    if (Error) {
      Error->Call = QString::fromLatin1(FileOpName(Op));
      Error->Path = Path;
      Error->Code = F.Code;
      Error->SharingViolation = F.Sharing;
    }
    return &F;
  }
  return nullptr;
}

std::unique_ptr<TZFileHandle> TZFaultFileSystem::Wrap(std::unique_ptr<TZFileHandle> File,
                                                      const QString& Path) {
  // A failure of the base itself stays a null handle, with Error as the base left it.
  if (!File) return nullptr;
  return std::make_unique<TZFaultFile>(*this, std::move(File), Path);
}

std::unique_ptr<TZFileHandle> TZFaultFileSystem::Open(const QString& Path, TZAccess Access,
                                                      TZShare Share, TZOsError* Error) {
  if (ShouldFail(TZFileOp::Open, Path, Error)) return nullptr;
  return Wrap(FBase.Open(Path, Access, Share, Error), Path);
}

std::unique_ptr<TZFileHandle> TZFaultFileSystem::Create(const QString& Path, TZCreate How,
                                                        TZOsError* Error) {
  if (ShouldFail(TZFileOp::Create, Path, Error)) return nullptr;
  return Wrap(FBase.Create(Path, How, Error), Path);
}

bool TZFaultFileSystem::Remove(const QString& Path, TZOsError* Error) {
  return !ShouldFail(TZFileOp::Remove, Path, Error) && FBase.Remove(Path, Error);
}

bool TZFaultFileSystem::Rename(const QString& From, const QString& To, bool Replace,
                               TZOsError* Error) {
  // Logged and matched by the destination: a PathPart found in From alone does not fire. An
  // injected failure skips the base, so nothing is moved.
  return !ShouldFail(TZFileOp::Rename, To, Error) && FBase.Rename(From, To, Replace, Error);
}

bool TZFaultFileSystem::CopyPermissions(const QString& From, const QString& To, TZOsError* Error) {
  return !ShouldFail(TZFileOp::CopyPermissions, To, Error) &&
         FBase.CopyPermissions(From, To, Error);
}

bool TZFaultFileSystem::SyncFolder(const QString& Folder, TZOsError* Error) {
  return !ShouldFail(TZFileOp::SyncFolder, Folder, Error) && FBase.SyncFolder(Folder, Error);
}

bool TZFaultFileSystem::HardLink(const QString& From, const QString& To, TZOsError* Error) {
  return !ShouldFail(TZFileOp::HardLink, To, Error) && FBase.HardLink(From, To, Error);
}

bool TZFaultFileSystem::MakeFolder(const QString& Path, TZOsError* Error) {
  return !ShouldFail(TZFileOp::MakeFolder, Path, Error) && FBase.MakeFolder(Path, Error);
}

bool TZFaultFileSystem::RemoveFolder(const QString& Path, TZOsError* Error) {
  return !ShouldFail(TZFileOp::RemoveFolder, Path, Error) && FBase.RemoveFolder(Path, Error);
}

bool TZFaultFileSystem::ListFolder(const QString& Folder, QStringList* Names, TZOsError* Error) {
  return !ShouldFail(TZFileOp::ListFolder, Folder, Error) && FBase.ListFolder(Folder, Names, Error);
}

std::unique_ptr<TZFileLock> TZFaultFileSystem::LockFile(const QString& Path, bool Create,
                                                        TZOsError* Error) {
  if (const TZFault* Fault = ShouldFail(TZFileOp::Lock, Path, Error)) {
    if (Error) Error->SharingViolation = Fault->Sharing;
    return nullptr;
  }
  return FBase.LockFile(Path, Create, Error);
}

qint64 TZFaultFileSystem::VolumeOf(const QString& Path, TZOsError* Error) {
  const qint64 Base = FBase.VolumeOf(Path, Error);
  if (Base < 0) return Base;
  qint64 Id = Base;
  qsizetype Longest = -1;
  for (const auto& [Folder, Volume] : FVolumes) {
    const bool Inside = Path == Folder || (Path.startsWith(Folder) && Path.size() > Folder.size() &&
                                           (Path[Folder.size()] == u'/' || Path[Folder.size()] == u'\\'));
    if (Inside && Folder.size() > Longest) {
      Id = Volume;
      Longest = Folder.size();
    }
  }
  return Id;
}
