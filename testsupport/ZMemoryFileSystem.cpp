#include "testsupport/ZMemoryFileSystem.h"

#include <cstring>

#include "platform/ZOsErrorText.h"
#include "platform/ZPaths.h"

namespace {

using TZNode = TZMemoryFileSystem::TZNode;

bool Fail(TZOsError* Error, const char* Call, const QString& Path, int Code, bool Sharing = false) {
  if (Error) {
    Error->Call = QString::fromLatin1(Call);
    Error->Path = Path;
    Error->Code = Code;
    Error->SharingViolation = Sharing;
  }
  return false;
}

class TZMemoryFile final : public TZFileHandle {
 public:
  TZMemoryFile(std::shared_ptr<TZNode> Node, QString Path, bool CanRead, bool CanWrite,
               bool Exclusive)
      : FNode(std::move(Node)),
        FPath(std::move(Path)),
        FCanRead(CanRead),
        FCanWrite(CanWrite),
        FExclusive(Exclusive) {
    ++FNode->Opened;
    FNode->Exclusive += FExclusive;
  }
  ~TZMemoryFile() override { Close(); }

  qint64 Read(char* Buffer, qint64 Size) override {
    if (!FNode || !FCanRead || Size < 0) return Fail(&FError, "read", FPath, KOsBadHandle), -1;
    const qint64 Left = std::max<qint64>(0, FNode->Data.size() - FPos);
    const qint64 Count = std::min(Size, Left);
    if (Count > 0) std::memcpy(Buffer, FNode->Data.constData() + FPos, Count);
    FPos += Count;
    return Count;
  }

  bool Write(const char* Data, qint64 Size) override {
    if (!FNode || !FCanWrite || Size < 0) return Fail(&FError, "write", FPath, KOsBadHandle);
    QByteArray& Bytes = FNode->Data;
    if (Bytes.size() < FPos + Size) Bytes.resize(FPos + Size);
    if (Size > 0) std::memcpy(Bytes.data() + FPos, Data, Size);
    FPos += Size;
    return true;
  }

  qint64 Size() override {
    if (!FNode) return Fail(&FError, "fstat", FPath, KOsBadHandle), -1;
    return FNode->Data.size();
  }

  bool Flush() override { return FNode || Fail(&FError, "fsync", FPath, KOsBadHandle); }

  bool Close() override {
    if (!FNode) return true;
    --FNode->Opened;
    FNode->Exclusive -= FExclusive;
    FNode.reset();
    return true;
  }

 private:
  std::shared_ptr<TZNode> FNode;
  QString FPath;
  bool FCanRead;
  bool FCanWrite;
  bool FExclusive;
  qint64 FPos = 0;
};

}  // namespace

QString TZMemoryFileSystem::Key(const QString& Path) {
  QString K = Path;
  while (K.size() > 1 && K.endsWith(QLatin1Char('/'))) K.chop(1);
  return K;
}

std::shared_ptr<TZNode> TZMemoryFileSystem::Find(const QString& Path) const {
  const auto It = FFiles.find(Path);
  return It == FFiles.end() ? nullptr : It->second;
}

void TZMemoryFileSystem::AddFolder(const QString& Path) {
  QString Folder = Key(Path);
  while (!Folder.isEmpty()) {
    FFolders.insert(Folder);
    Folder = FolderOf(Folder);
  }
}

void TZMemoryFileSystem::AddFile(const QString& Path, const QByteArray& Data, bool ReadOnly) {
  AddFolder(FolderOf(Path));
  auto Node = std::make_shared<TZNode>();
  Node->Data = Data;
  Node->ReadOnly = ReadOnly;
  FFiles[Path] = std::move(Node);
}

QByteArray TZMemoryFileSystem::FileData(const QString& Path) const {
  const auto Node = Find(Path);
  return Node ? Node->Data : QByteArray();
}

QStringList TZMemoryFileSystem::Files() const {
  QStringList List;
  for (const auto& [Path, Node] : FFiles) List << Path;
  return List;
}

void TZMemoryFileSystem::Clear() {
  FFiles.clear();
  FFolders.clear();
}

bool TZMemoryFileSystem::FileExists(const QString& Path) { return Find(Path) != nullptr; }

bool TZMemoryFileSystem::DirExists(const QString& Path) { return FFolders.count(Key(Path)) != 0; }

std::unique_ptr<TZFileHandle> TZMemoryFileSystem::Open(const QString& Path, TZAccess Access,
                                                       TZShare Share, TZOsError* Error) {
  const auto Node = Find(Path);
  if (!Node) return Fail(Error, "open", Path, DirExists(Path) ? KOsIsFolder : KOsNotFound), nullptr;
  const bool Writes = Access != TZAccess::Read;
  if (Writes && Node->ReadOnly) return Fail(Error, "open", Path, KOsAccessDenied), nullptr;
  const bool Exclusive = Share == TZShare::None || Share == TZShare::Read;
  if (Node->Exclusive > 0 || (Exclusive && Node->Opened > 0))
    return Fail(Error, "open", Path, KOsSharing, true), nullptr;
  return std::make_unique<TZMemoryFile>(Node, Path, Access != TZAccess::Write, Writes, Exclusive);
}

std::unique_ptr<TZFileHandle> TZMemoryFileSystem::Create(const QString& Path, TZCreate How,
                                                         TZOsError* Error) {
  if (!DirExists(FolderOf(Path))) return Fail(Error, "create", Path, KOsNotFound), nullptr;
  if (DirExists(Path)) return Fail(Error, "create", Path, KOsIsFolder), nullptr;
  std::shared_ptr<TZNode> Node = Find(Path);
  if (Node && How == TZCreate::NewOnly) return Fail(Error, "create", Path, KOsFileExists), nullptr;
  if (Node && Node->ReadOnly) return Fail(Error, "create", Path, KOsAccessDenied), nullptr;
  if (Node && Node->Opened > 0) return Fail(Error, "create", Path, KOsSharing, true), nullptr;
  if (!Node) {
    Node = std::make_shared<TZNode>();
    FFiles[Path] = Node;
  }
  Node->Data.clear();
  return std::make_unique<TZMemoryFile>(Node, Path, true, true, true);
}

bool TZMemoryFileSystem::Remove(const QString& Path, TZOsError* Error) {
  const auto Node = Find(Path);
  if (!Node) return Fail(Error, "unlink", Path, KOsNotFound);
  if (Node->ReadOnly) return Fail(Error, "unlink", Path, KOsAccessDenied);
  FFiles.erase(Path);
  return true;
}

bool TZMemoryFileSystem::Rename(const QString& From, const QString& To, bool Replace,
                                TZOsError* Error) {
  const auto Node = Find(From);
  if (!Node) return Fail(Error, "rename", From, KOsNotFound);
  if (!DirExists(FolderOf(To))) return Fail(Error, "rename", To, KOsNotFound);
  if (const auto Old = Find(To); Old && Old != Node) {
    if (!Replace) return Fail(Error, "rename", To, KOsFileExists);
    if (Old->ReadOnly) return Fail(Error, "rename", To, KOsAccessDenied);
  }
  FFiles.erase(From);
  FFiles[To] = Node;
  return true;
}

bool TZMemoryFileSystem::IsReadOnly(const QString& Path) {
  const auto Node = Find(Path);
  return Node && Node->ReadOnly;
}

bool TZMemoryFileSystem::CopyPermissions(const QString& From, const QString& To, TZOsError* Error) {
  const auto Source = Find(From);
  const auto Target = Find(To);
  if (!Source) return Fail(Error, "stat", From, KOsNotFound);
  if (!Target) return Fail(Error, "chmod", To, KOsNotFound);
  Target->ReadOnly = Source->ReadOnly;
  return true;
}

bool TZMemoryFileSystem::SyncFolder(const QString& Folder, TZOsError* Error) {
  return DirExists(Folder) || Fail(Error, "fsync", Folder, KOsNotFound);
}

QStringList TZMemoryFileSystem::Children(const QString& Folder) const {
  const QString Parent = Key(Folder);
  QStringList Names;
  const auto Add = [&](const QString& Path) {
    if (Path != Parent && Key(FolderOf(Path)) == Parent) Names << Path.mid(FileNameStart(Path));
  };
  for (const auto& [Path, Node] : FFiles) Add(Path);
  for (const QString& Path : FFolders) Add(Path);
  return Names;
}

bool TZMemoryFileSystem::HardLink(const QString& From, const QString& To, TZOsError* Error) {
  const auto Node = Find(From);
  if (!Node) return Fail(Error, "link", From, KOsNotFound);
  if (!DirExists(FolderOf(To))) return Fail(Error, "link", To, KOsNotFound);
  if (Find(To) || DirExists(To)) return Fail(Error, "link", To, KOsFileExists);
  FFiles[To] = Node;
  return true;
}

bool TZMemoryFileSystem::MakeFolder(const QString& Path, TZOsError* Error) {
  if (!DirExists(FolderOf(Key(Path)))) return Fail(Error, "mkdir", Path, KOsNotFound);
  if (Find(Key(Path)) || DirExists(Path)) return Fail(Error, "mkdir", Path, KOsFileExists);
  FFolders.insert(Key(Path));
  return true;
}

bool TZMemoryFileSystem::RemoveFolder(const QString& Path, TZOsError* Error) {
  if (!DirExists(Path)) return Fail(Error, "rmdir", Path, KOsNotFound);
  if (!Children(Path).isEmpty()) return Fail(Error, "rmdir", Path, KOsAccessDenied);
  FFolders.erase(Key(Path));
  return true;
}

bool TZMemoryFileSystem::ListFolder(const QString& Folder, QStringList* Names, TZOsError* Error) {
  if (!DirExists(Folder)) return Fail(Error, "opendir", Folder, KOsNotFound);
  if (Names) *Names = Children(Folder);
  return true;
}

qint64 TZMemoryFileSystem::FreeSpace(const QString& Folder, TZOsError* Error) {
  if (!DirExists(Folder)) return Fail(Error, "statvfs", Folder, KOsNotFound), -1;
  return FFreeSpace;
}
