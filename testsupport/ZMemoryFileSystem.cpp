/*
 * Keeps a whole file system in memory as a tree of shared nodes, folders and links, and plays out
 * failures and crashes on it. Folders hold their present names beside the names known to be on
 * disk, and files do the same with their bytes; Flush() and SyncFolder() bring the two sides
 * together. Locate() turns a path into a folder and a name, EntryAt() looks that name up, and the
 * operations work on what they find. Changing calls go through one counter, CountCall(), which can
 * stop them from a chosen call on. CrashStates() builds the file systems a crash could leave by
 * choosing, for each difference between the two sides, the new or the old one.
 */
#include "testsupport/ZMemoryFileSystem.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <set>

#include "platform/ZOsErrorText.h"

namespace {

using TZNode = TZMemoryFileSystem::TZNode;
using TZFolder = TZMemoryFileSystem::TZFolder;
using TZLink = TZMemoryFileSystem::TZLink;
using TZEntry = TZMemoryFileSystem::TZEntry;
using TZNodePtr = std::shared_ptr<TZNode>;
using TZFolderPtr = std::shared_ptr<TZFolder>;
using TZLinkPtr = std::shared_ptr<TZLink>;

// Links followed in one walk of Locate(). A link that leads back to itself ends with
// KOsLinkRefused at hop 41 instead of looping.
constexpr int KMaxLinks = 40;

// The result is always false, so a caller can return it directly; those that return a pointer or a
// size use the comma operator to give nullptr or -1. Error may be null.
bool Fail(TZOsError* Error, const char* Call, const QString& Path, int Code, bool Sharing = false) {
  if (Error) {
    *Error = TZOsError{};
    Error->Call = QString::fromLatin1(Call);
    Error->Path = Path;
    Error->Code = Code;
    Error->SharingViolation = Sharing;
  }
  return false;
}

// As Fail(), for a link that must not be followed. The path reported is that of the link, which
// may be a folder on the way and not the path the caller asked for.
bool Refuse(TZOsError* Error, const char* Call, const QString& Link) {
  if (Error) *Error = LinkRefused(Call, Link);
  return false;
}

// Empty names and "." are dropped while ".." is kept for Locate(): "/g//./a/.." gives g, a, "..".
// The leading separator leaves no trace, so "g/a" and "/g/a" are the same path.
QStringList NamesOf(const QString& Path) {
  QStringList Names;
  QString Name;
  for (const QChar C : Path) {
#ifdef _WIN32
    const bool Separator = C == u'/' || C == u'\\';
#else
    const bool Separator = C == u'/';
#endif
    if (!Separator) {
      Name += C;
      continue;
    }
    if (!Name.isEmpty() && Name != u".") Names << Name;
    Name.clear();
  }
  if (!Name.isEmpty() && Name != u".") Names << Name;
  return Names;
}

// Null for a missing entry as well as for one of another kind, so a lookup can be passed in
// unchecked. A link is not followed: As<TZNode> on a link to a file is null.
template <typename T>
std::shared_ptr<T> As(const TZEntry* Entry) {
  if (!Entry || !std::holds_alternative<std::shared_ptr<T>>(*Entry)) return nullptr;
  return std::get<std::shared_ptr<T>>(*Entry);
}

// Compares identity, not content: two files with equal bytes are different entries, two hard links
// to one node are the same. Two missing entries count as the same.
bool SameEntry(const TZEntry* A, const TZEntry* B) {
  if (!A || !B) return !A && !B;
  if (A->index() != B->index()) return false;
  return std::visit([&](const auto& P) { return static_cast<const void*>(P.get()); }, *A) ==
         std::visit([&](const auto& P) { return static_cast<const void*>(P.get()); }, *B);
}

// Bytes shared by both arrays are the same without a look at them.
bool SameBytes(const QByteArray& A, const QByteArray& B) {
  return A.size() == B.size() && (A.constData() == B.constData() || A == B);
}

// The pointer leads into the map and is good until that name is erased; inserting other names does
// not move it.
const TZEntry* Find(const std::map<QString, TZEntry>& Names, const QString& Name) {
  const auto It = Names.find(Name);
  return It == Names.end() ? nullptr : &It->second;
}

// An open file. It shares ownership of the node, so it goes on working after the name is removed
// or renamed, and it keeps the node's Opened and Exclusive counts, which Open() and Create()
// check, for as long as it is open.
class TZMemoryFile final : public TZFileHandle {
 public:
  TZMemoryFile(TZMemoryFileSystem& Owner, TZNodePtr Node, QString Path, bool CanRead, bool CanWrite,
               bool Exclusive)
      : FOwner(Owner),
        FNode(std::move(Node)),
        FPath(std::move(Path)),
        FCanRead(CanRead),
        FCanWrite(CanWrite),
        FExclusive(Exclusive) {
    ++FNode->Opened;
    FNode->Exclusive += FExclusive;
  }
  ~TZMemoryFile() override { Close(); }

  // Gives what is left when Size asks for more: with 8 bytes and a buffer of 16 it returns 8, then
  // 0 at the end. Reads are not counted as changing calls and still work after the kill.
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
    // Dead() counts this write, even one of no bytes. It comes before the data is touched, so the
    // write that meets the deadline leaves nothing behind.
    if (FOwner.Dead()) return Fail(&FError, "write", FPath, KOsIoError);
    QByteArray& Bytes = FNode->Data;
    // The file only grows: 4 bytes written at position 2 of a 3-byte file make it 6 long, while a
    // write inside the file keeps the bytes after it. Durable is left alone, so a crash can still
    // lose these bytes.
    if (Bytes.size() < FPos + Size) Bytes.resize(FPos + Size);
    if (Size > 0) std::memcpy(Bytes.data() + FPos, Data, Size);
    FPos += Size;
    return true;
  }

  qint64 Size() override {
    if (!FNode) return Fail(&FError, "fstat", FPath, KOsBadHandle), -1;
    return FNode->Data.size();
  }

  bool Flush() override {
    if (!FNode) return Fail(&FError, "fsync", FPath, KOsBadHandle);
    if (FOwner.Dead()) return Fail(&FError, "fsync", FPath, KOsIoError);
    // The arrays share one buffer until the next Write() detaches Data, which keeps this cheap and
    // lets SameBytes() answer by address. Only the bytes become durable here; the file's name
    // needs SyncFolder() on its folder.
    FNode->Durable = FNode->Data;
    return true;
  }

  // Can be called again without effect: the counts are lowered just once, as FNode is empty
  // afterwards. Closing does not flush, and it works after the kill too, so sharing counts never
  // stay behind.
  bool Close() override {
    if (!FNode) return true;
    --FNode->Opened;
    FNode->Exclusive -= FExclusive;
    FNode.reset();
    return true;
  }

 private:
  // A plain reference: the file system has to outlive its open files.
  TZMemoryFileSystem& FOwner;
  TZNodePtr FNode;
  QString FPath;
  bool FCanRead;
  bool FCanWrite;
  bool FExclusive;
  qint64 FPos = 0;
};

// The lock sits on the node, not on the name, and is apart from the sharing counts: a locked file
// can still be opened. It lasts until this object is destroyed.
class TZMemoryLock final : public TZFileLock {
 public:
  TZMemoryLock(TZMemoryFileSystem& Owner, TZNodePtr Node, TZFolderPtr Folder, QString Name)
      : FOwner(Owner), FNode(std::move(Node)), FFolder(std::move(Folder)), FName(std::move(Name)) {
    FNode->Locked = true;
  }
  ~TZMemoryLock() override { FNode->Locked = false; }
  bool RemoveFile(TZOsError* Error) override {
    if (FOwner.Dead()) return Fail(Error, "unlink", FName, KOsIoError);
    const TZEntry* Entry = Find(FFolder->Names, FName);
    // The name may have been given to another file since the lock was taken. It is erased only
    // while it still leads to the locked node; otherwise the newcomer stays and the call succeeds
    // all the same.
    if (As<TZNode>(Entry) == FNode) FFolder->Names.erase(FName);
    return true;
  }

 private:
  TZMemoryFileSystem& FOwner;
  TZNodePtr FNode;
  TZFolderPtr FFolder;
  QString FName;
};

// The choices that a crash leaves open, and the file systems they give.
class TZCrashChoices {
 public:
  explicit TZCrashChoices(const TZFolderPtr& Root) { Collect(Root); }

  // Also the next free number while Collect() runs. Names and data share one numbering, which
  // indexes Kept.
  std::size_t Count() const { return FNames.size() + FData.size(); }

  // Kept[i]: choice i takes the new entry or bytes (true) or the old ones (false).
  // Used: the choices that the file system built depends on, with their values (two
  // builds with the same are the same file system).
  TZFolderPtr Build(const TZFolderPtr& Root, const std::vector<bool>& Kept,
                    std::vector<std::pair<std::size_t, bool>>* Used = nullptr) {
    // Points to the caller's vector, which needs Count() items and is used only during this build.
    // FMade starts empty so that no two builds share a node.
    FKept = &Kept;
    FMade.clear();
    FUsed.clear();
    TZFolderPtr Built = CloneFolder(Root);
    if (Used) *Used = FUsed;
    return Built;
  }

 private:
  // Goes through the present and the durable names, since a removed folder can come back in a
  // crash together with differences of its own. FSeen stops a folder reached by both sides from
  // being numbered twice.
  void Collect(const TZFolderPtr& Folder) {
    if (!FSeen.insert(Folder.get()).second) return;
    std::set<QString> Names;
    for (const auto& [Name, Entry] : Folder->Names) Names.insert(Name);
    for (const auto& [Name, Entry] : Folder->Durable) Names.insert(Name);
    for (const QString& Name : Names) {
      const TZEntry* Now = Find(Folder->Names, Name);
      const TZEntry* Old = Find(Folder->Durable, Name);
      // The right side is evaluated before the map gains the new key, so numbers run 0, 1, 2
      // without a gap. A synced file renamed from a to b gives two choices, one for each name:
      // after a crash it may be found under a, b, both or neither.
      if (!SameEntry(Now, Old)) FNames[{Folder.get(), Name}] = Count();
      for (const TZEntry* Entry : {Now, Old}) {
        if (const TZFolderPtr Sub = As<TZFolder>(Entry)) Collect(Sub);
        // Keyed by node, so a file with several hard links gives one choice for its bytes, however
        // many names lead to it.
        if (const TZNodePtr Node = As<TZNode>(Entry);
            Node && !SameBytes(Node->Data, Node->Durable) && !FData.count(Node.get()))
          FData[Node.get()] = Count();
      }
    }
  }

  TZEntry CloneEntry(const TZEntry& Entry) {
    const void* Key =
        std::visit([](const auto& P) { return static_cast<const void*>(P.get()); }, Entry);
    // An entry reached again gives the copy already made. Without this, hard links would fall
    // apart into separate files, and a choice would be listed in FUsed more than once.
    if (const auto It = FMade.find(Key); It != FMade.end()) return It->second;
    TZEntry Made;
    if (const TZNodePtr Node = As<TZNode>(&Entry)) {
      auto Copy = std::make_shared<TZNode>();
      const auto Choice = FData.find(Node.get());
      // Noted only when the walk reaches the file. If the names chosen leave the file out, its
      // data choice does not count, and builds that differ in nothing else are found equal.
      if (Choice != FData.end()) FUsed.emplace_back(Choice->second, (*FKept)[Choice->second]);
      Copy->Data = Choice == FData.end() || (*FKept)[Choice->second] ? Node->Data : Node->Durable;
      // The copy starts as a settled disk with nothing pending. The open counts and the lock are
      // not carried over, as no handle refers to the copy.
      Copy->Durable = Copy->Data;
      Copy->ReadOnly = Node->ReadOnly;
      Made = Copy;
    } else if (const TZFolderPtr Folder = As<TZFolder>(&Entry)) {
      Made = CloneFolder(Folder);
    } else {
      Made = std::make_shared<TZLink>(*As<TZLink>(&Entry));
    }
    FMade[Key] = Made;
    return Made;
  }

  TZFolderPtr CloneFolder(const TZFolderPtr& Folder) {
    auto Copy = std::make_shared<TZFolder>();
    std::set<QString> Names;
    for (const auto& [Name, Entry] : Folder->Names) Names.insert(Name);
    for (const auto& [Name, Entry] : Folder->Durable) Names.insert(Name);
    for (const QString& Name : Names) {
      const auto Choice = FNames.find({Folder.get(), Name});
      if (Choice != FNames.end()) FUsed.emplace_back(Choice->second, (*FKept)[Choice->second]);
      // Where no choice was numbered both sides hold the same entry, so Names serves for both. An
      // entry missing on the chosen side means the name does not exist in the copy.
      const bool New = Choice == FNames.end() || (*FKept)[Choice->second];
      const TZEntry* Entry = Find(New ? Folder->Names : Folder->Durable, Name);
      if (Entry) Copy->Names[Name] = CloneEntry(*Entry);
    }
    Copy->Durable = Copy->Names;
    return Copy;
  }

  std::set<const void*> FSeen;
  std::map<std::pair<const void*, QString>, std::size_t> FNames;
  std::map<const void*, std::size_t> FData;
  const std::vector<bool>* FKept = nullptr;
  std::map<const void*, TZEntry> FMade;
  std::vector<std::pair<std::size_t, bool>> FUsed;
};

// Visits names in map order, a folder before its contents, and gives links to Visit without
// following them. Visit must not change the folders being walked.
void Walk(const TZFolderPtr& Folder, const QString& Prefix,
          const std::function<void(const QString&, const TZEntry&)>& Visit) {
  for (const auto& [Name, Entry] : Folder->Names) {
    const QString Path = Prefix + Name;
    Visit(Path, Entry);
    if (const TZFolderPtr Sub = As<TZFolder>(&Entry)) Walk(Sub, Path + u'/', Visit);
  }
}

}  // namespace

TZMemoryFileSystem::TZMemoryFileSystem() : FRoot(std::make_shared<TZFolder>()) {}

TZMemoryFileSystem::~TZMemoryFileSystem() = default;

// On success Code is 0 and Folder and Name say where the entry belongs; the entry itself need not
// exist, which Create() and MakeFolder() rely on. Code 0 with no Folder means the root. In a
// confined path the last name is not followed even with FollowLast, so callers check for a link
// there themselves.
TZMemoryFileSystem::TZPlace TZMemoryFileSystem::Locate(const QString& Path, bool FollowLast) const {
  TZPlace Place;
  bool Escapes = false;
  const std::optional<TZConfinedPath> Confined = ConfinedPathOf(Path, &Escapes);
  if (Escapes) {
    Place.Code = KOsAccessDenied;
    return Place;
  }
  if (Confined) {
    // The root as the disk reaches it, then name by name without following anything.
    const TZPlace Root = Locate(Confined->Root, true);
    TZFolderPtr Folder = Root.Code ? nullptr : As<TZFolder>(EntryAt(Root));
    if (!Folder) {
      Place.Code = KOsNotFound;
      return Place;
    }
    // Kept only to name the link in the error. The first name is added without a separator, so
    // Confined->Root has to end with one.
    QString Reached = Confined->Root;
    for (qsizetype I = 0; I + 1 < Confined->Names.size(); ++I) {
      Reached += Confined->Names[I];
      const TZEntry* Entry = Find(Folder->Names, Confined->Names[I]);
      if (As<TZLink>(Entry)) {
        Place.Link = true;
        Place.LinkPath = Reached;
        Place.Code = KOsLinkRefused;
        return Place;
      }
      Folder = As<TZFolder>(Entry);
      if (!Folder) {
        Place.Code = KOsNotFound;
        return Place;
      }
      Reached += u'/';
    }
    Place.Folder = Folder;
    Place.Name = Confined->Names.last();
    return Place;
  }
  // The folders from the root down to the present one, so that ".." can step back by dropping the
  // last. At the root ".." stays where it is.
  std::vector<TZFolderPtr> Stack{FRoot};
  QStringList Names = NamesOf(Path);
  int Hops = 0;
  while (!Names.isEmpty()) {
    const QString Name = Names.takeFirst();
    if (Name == u"..") {
      if (Stack.size() > 1) Stack.pop_back();
      continue;
    }
    const bool Last = Names.isEmpty();
    const TZEntry* Entry = Find(Stack.back()->Names, Name);
    if (const TZLinkPtr Link = As<TZLink>(Entry); Link && (!Last || FollowLast)) {
      if (++Hops > KMaxLinks) {
        Place.Code = KOsLinkRefused;
        return Place;
      }
      // The target is read from the root and the rest of the path follows it: with /l leading to
      // /x/y, the path /l/../f goes on as x, y, "..", f and ends at /x/f.
      Names = NamesOf(Link->Target) + Names;
      Stack = {FRoot};
      continue;
    }
    if (Last) {
      Place.Folder = Stack.back();
      Place.Name = Name;
      return Place;
    }
    const TZFolderPtr Sub = As<TZFolder>(Entry);
    if (!Sub) {
      Place.Code = KOsNotFound;
      return Place;
    }
    Stack.push_back(Sub);
  }
  // The root itself (a path that ends on ".." below the root is not followed).
  if (Stack.size() > 1) Place.Code = KOsNotFound;
  return Place;
}

const TZEntry* TZMemoryFileSystem::EntryAt(const TZPlace& Place) const {
  if (Place.Code != 0) return nullptr;
  if (!Place.Folder) {
    // The root is in no folder's names, so an entry is made up for it. The pointer is good until
    // the next lookup of a root on the same thread.
    static thread_local TZEntry Root;
    Root = FRoot;
    return &Root;
  }
  return Find(Place.Folder->Names, Place.Name);
}

// Callers come here after their own checks and before the change: a refused call is not counted,
// and a killed one changes nothing. With KillAfter(3) calls 1 and 2 pass, the third and all later
// ones fail; a deadline of 0 never kills.
bool TZMemoryFileSystem::CountCall(TZOsError* Error, const char* Call, const QString& Path) {
  ++FChangingCalls;
  if (FDeadline > 0 && FChangingCalls >= FDeadline) FKilled = true;
  if (FKilled) return Fail(Error, Call, Path, KOsIoError);
  return true;
}

// More than a question: it counts a changing call. Ask once for each operation, as a second call
// would use up one more step towards the deadline.
bool TZMemoryFileSystem::Dead() { return !CountCall(nullptr, "", QString()); }

void TZMemoryFileSystem::KillAfter(int Calls) {
  FDeadline = Calls;
  FChangingCalls = 0;
  FKilled = false;
}

// Lays folders out as already on disk, in Names and Durable alike, and does not count as a
// changing call. Existing folders are kept; a file or link in the way is replaced by a folder.
void TZMemoryFileSystem::AddFolder(const QString& Path) {
  TZFolderPtr Folder = FRoot;
  for (const QString& Name : NamesOf(Path)) {
    TZFolderPtr Sub = As<TZFolder>(Find(Folder->Names, Name));
    if (!Sub) {
      Sub = std::make_shared<TZFolder>();
      Folder->Names[Name] = Sub;
      Folder->Durable[Name] = Sub;
    }
    Folder = Sub;
  }
}

void TZMemoryFileSystem::AddEntry(const QString& Path, const TZEntry& Entry) {
  QStringList Names = NamesOf(Path);
  if (Names.isEmpty()) return;
  const QString Name = Names.takeLast();
  AddFolder(Names.join(u'/'));
  const TZPlace Place = Locate(Names.join(u'/') + u'/' + Name, false);
  // A place that Locate() refuses is skipped silently, and the entry is not added.
  if (!Place.Folder) return;
  Place.Folder->Names[Name] = Entry;
  Place.Folder->Durable[Name] = Entry;
}

void TZMemoryFileSystem::AddFile(const QString& Path, const QByteArray& Data, bool ReadOnly) {
  auto Node = std::make_shared<TZNode>();
  // Both start from the same bytes, so a laid out file offers no crash choice until something is
  // written to it.
  Node->Data = Node->Durable = Data;
  Node->ReadOnly = ReadOnly;
  AddEntry(Path, Node);
}

void TZMemoryFileSystem::AddLink(const QString& Path, const QString& Target) {
  AddEntry(Path, std::make_shared<TZLink>(TZLink{Target}));
}

// Empty for a missing file, a folder or a link, just as for an empty file; Files() or NameKind()
// tells them apart.
QByteArray TZMemoryFileSystem::FileData(const QString& Path) const {
  const TZNodePtr Node = As<TZNode>(EntryAt(Locate(Path, false)));
  return Node ? Node->Data : QByteArray();
}

QStringList TZMemoryFileSystem::Files() const {
  QStringList List;
  Walk(FRoot, QStringLiteral("/"), [&](const QString& Path, const TZEntry& Entry) {
    if (As<TZNode>(&Entry)) List << Path;
  });
  // The order of the walk is not that of the full paths: it gives /a/x before /a.txt, as folder a
  // comes first, while sorting puts "." before "/".
  List.sort();
  return List;
}

// Paths are relative to Folder, so trees in different places can be compared. A missing folder
// gives an empty map, as an empty folder does.
std::map<QString, QByteArray> TZMemoryFileSystem::Snapshot(const QString& Folder) const {
  std::map<QString, QByteArray> State;
  const TZFolderPtr Top = As<TZFolder>(EntryAt(Locate(Folder, true)));
  if (!Top) return State;
  Walk(Top, QString(), [&](const QString& Path, const TZEntry& Entry) {
    if (const TZNodePtr Node = As<TZNode>(&Entry))
      State[Path] = Node->Data;
    else if (const TZLinkPtr Link = As<TZLink>(&Entry))
      State[Path] = "-> " + Link->Target.toUtf8();
    else
      State[Path] = "<dir>";
  });
  return State;
}

std::size_t TZMemoryFileSystem::Fingerprint(const QString& Folder, TZDigestCache* Cache) const {
  std::size_t Print = 0;
  const TZFolderPtr Top = As<TZFolder>(EntryAt(Locate(Folder, true)));
  if (!Top) return Print;
  const auto Digest = [&](const QByteArray& Data) -> std::size_t {
    if (!Cache || Data.isEmpty()) return qHash(Data);
    // The bytes are kept by the cache: while it holds them, no other content can take
    // their place in memory.
    const auto [It, New] = Cache->try_emplace(Data.constData(), Data, 0);
    if (New || It->second.first.size() != Data.size()) It->second = {Data, qHash(Data)};
    return It->second.second;
  };
  Walk(Top, QString(), [&](const QString& Path, const TZEntry& Entry) {
    // The kind of entry goes in as well, so an empty file and an empty folder of the same name
    // differ.
    std::size_t Item = qHash(Path) * 31 + Entry.index();
    if (const TZNodePtr Node = As<TZNode>(&Entry)) Item = Item * 1000003 ^ Digest(Node->Data);
    if (const TZLinkPtr Link = As<TZLink>(&Entry)) Item = Item * 1000003 ^ qHash(Link->Target);
    Print = Print * 0x100000001b3ull ^ Item;
  });
  return Print;
}

void TZMemoryFileSystem::Clear() {
  // Files still open keep their old nodes alive and no longer affect the new tree, but their
  // writes still count here. FFreeSpace keeps its value.
  FRoot = std::make_shared<TZFolder>();
  KillAfter(0);
}

// Taking the new side of each choice gives the present state. What was still pending is settled in
// the copy, so its own CrashStates() starts with a single state; kill settings and free space are
// not copied.
std::unique_ptr<TZMemoryFileSystem> TZMemoryFileSystem::Clone() const {
  TZCrashChoices Choices(FRoot);
  auto Copy = std::make_unique<TZMemoryFileSystem>();
  Copy->FRoot = Choices.Build(FRoot, std::vector<bool>(Choices.Count(), true));
  return Copy;
}

std::vector<std::unique_ptr<TZMemoryFileSystem>> TZMemoryFileSystem::CrashStates(
    std::size_t Limit, double* Combinations) const {
  TZCrashChoices Choices(FRoot);
  const std::size_t N = Choices.Count();
  // A double, since 2 to the power N would soon overflow an integer. The shift below is reached
  // only when the total is within Limit.
  const double Total = std::ldexp(1.0, static_cast<int>(N));
  if (Combinations) *Combinations = Total;
  std::vector<std::vector<bool>> Picks;
  if (Total <= double(Limit)) {
    for (std::uint64_t Mask = 0; Mask < (std::uint64_t(1) << N); ++Mask) {
      std::vector<bool> Kept(N);
      for (std::size_t I = 0; I < N; ++I) Kept[I] = (Mask >> I) & 1;
      Picks.push_back(std::move(Kept));
    }
  } else {
    // Too many to try all: first everything old and everything new, each also with a single choice
    // turned round. These 2 * (N + 1) picks are made whatever Limit is, so N = 3 with Limit 7
    // gives 8.
    for (const bool All : {false, true}) {
      Picks.emplace_back(N, All);
      for (std::size_t I = 0; I < N; ++I) {
        std::vector<bool> Kept(N, All);
        Kept[I] = !All;
        Picks.push_back(std::move(Kept));
      }
    }
    // Seeded with N, so the same number of choices gives the same picks in each run and a failure
    // can be repeated.
    std::mt19937_64 Random(N);
    while (Picks.size() < Limit) {
      std::vector<bool> Kept(N);
      for (std::size_t I = 0; I < N; ++I) Kept[I] = Random() & 1;
      Picks.push_back(std::move(Kept));
    }
  }
  std::vector<std::unique_ptr<TZMemoryFileSystem>> States;
  std::set<std::vector<std::pair<std::size_t, bool>>> Seen;
  for (const std::vector<bool>& Kept : Picks) {
    auto State = std::make_unique<TZMemoryFileSystem>();
    std::vector<std::pair<std::size_t, bool>> Used;
    State->FRoot = Choices.Build(FRoot, Kept, &Used);
    // Different picks can build the same file system, and random ones can repeat; each state is
    // kept once, so fewer than Limit may come back.
    if (Seen.insert(Used).second) States.push_back(std::move(State));
  }
  return States;
}

bool TZMemoryFileSystem::FileExists(const QString& Path) {
  return As<TZNode>(EntryAt(Locate(Path, true))) != nullptr;
}

bool TZMemoryFileSystem::DirExists(const QString& Path) {
  return As<TZFolder>(EntryAt(Locate(Path, true))) != nullptr;
}

TZNameKind TZMemoryFileSystem::NameKind(const QString& Path) {
  const TZPlace Place = Locate(Path, false);
  // A link among the folders of a confined path is reported as Link too, although the last name
  // was never reached.
  if (Place.Link) return TZNameKind::Link;
  const TZEntry* Entry = EntryAt(Place);
  if (As<TZNode>(Entry)) return TZNameKind::File;
  if (As<TZFolder>(Entry)) return TZNameKind::Folder;
  if (As<TZLink>(Entry)) return TZNameKind::Link;
  return TZNameKind::None;
}

std::unique_ptr<TZFileHandle> TZMemoryFileSystem::Open(const QString& Path, TZAccess Access,
                                                       TZShare Share, TZOsError* Error) {
  const TZPlace Place = Locate(Path, true);
  if (Place.Link) return Refuse(Error, "open", Place.LinkPath), nullptr;
  const TZEntry* Entry = EntryAt(Place);
  // Locate() has followed the links of ordinary paths, so one found here is the last name of a
  // confined path.
  if (As<TZLink>(Entry)) return Refuse(Error, "open", Path), nullptr;
  const TZNodePtr Node = As<TZNode>(Entry);
  if (!Node)
    return Fail(Error, "open", Path, As<TZFolder>(Entry) ? KOsIsFolder : KOsNotFound), nullptr;
  const bool Writes = Access != TZAccess::Read;
  if (Writes && Node->ReadOnly) return Fail(Error, "open", Path, KOsAccessDenied), nullptr;
  // An exclusive open needs a file that no one has open, and it keeps out every later open until
  // it is closed.
  const bool Exclusive = Share == TZShare::None || Share == TZShare::Read;
  if (Node->Exclusive > 0 || (Exclusive && Node->Opened > 0))
    return Fail(Error, "open", Path, KOsSharing, true), nullptr;
  return std::make_unique<TZMemoryFile>(*this, Node, Path, Access != TZAccess::Write, Writes,
                                        Exclusive);
}

std::unique_ptr<TZFileHandle> TZMemoryFileSystem::Create(const QString& Path, TZCreate How,
                                                         TZOsError* Error) {
  const TZPlace Place = Locate(Path, true);
  if (Place.Link) return Refuse(Error, "create", Place.LinkPath), nullptr;
  // No Folder and no Code means the root, which is a folder; any other failure to find the place
  // is reported as KOsNotFound.
  if (!Place.Folder || Place.Name.isEmpty())
    return Fail(Error, "create", Path, Place.Folder || Place.Code ? KOsNotFound : KOsIsFolder),
           nullptr;
  const TZEntry* Entry = EntryAt(Place);
  if (As<TZLink>(Entry)) return Refuse(Error, "create", Path), nullptr;
  if (As<TZFolder>(Entry)) return Fail(Error, "create", Path, KOsIsFolder), nullptr;
  TZNodePtr Node = As<TZNode>(Entry);
  if (Node && How == TZCreate::NewOnly) return Fail(Error, "create", Path, KOsFileExists), nullptr;
  if (Node && Node->ReadOnly) return Fail(Error, "create", Path, KOsAccessDenied), nullptr;
  if (Node && Node->Opened > 0) return Fail(Error, "create", Path, KOsSharing, true), nullptr;
  if (!CountCall(Error, "create", Path)) return nullptr;
  if (!Node) {
    Node = std::make_shared<TZNode>();
    Place.Folder->Names[Place.Name] = Node;
  }
  // An existing file keeps its node, so its other hard links are emptied with it. Durable still
  // has the old bytes: until Flush() a crash may bring them back.
  Node->Data.clear();
  return std::make_unique<TZMemoryFile>(*this, Node, Path, true, true, true);
}

bool TZMemoryFileSystem::Remove(const QString& Path, TZOsError* Error) {
  const TZPlace Place = Locate(Path, false);
  if (Place.Link) return Refuse(Error, "unlink", Place.LinkPath);
  const TZEntry* Entry = EntryAt(Place);
  // On a confined path a link is refused; elsewhere the link itself is removed and its target
  // stays.
  if (As<TZLink>(Entry) && ConfinedPathOf(Path, nullptr)) return Refuse(Error, "unlink", Path);
  const TZNodePtr Node = As<TZNode>(Entry);
  if (!Node && !As<TZLink>(Entry)) return Fail(Error, "unlink", Path, KOsNotFound);
  if (Node && Node->ReadOnly) return Fail(Error, "unlink", Path, KOsAccessDenied);
  if (!CountCall(Error, "unlink", Path)) return false;
  Place.Folder->Names.erase(Place.Name);
  return true;
}

bool TZMemoryFileSystem::Rename(const QString& From, const QString& To, bool Replace,
                                TZOsError* Error) {
  const TZPlace Source = Locate(From, false);
  const TZPlace Target = Locate(To, false);
  if (Source.Link) return Refuse(Error, "rename", Source.LinkPath);
  if (Target.Link) return Refuse(Error, "rename", Target.LinkPath);
  const TZEntry* Moved = EntryAt(Source);
  if (!Moved || !Source.Folder) return Fail(Error, "rename", From, KOsNotFound);
  const bool Confined = ConfinedPathOf(From, nullptr) || ConfinedPathOf(To, nullptr);
  if (As<TZLink>(Moved) && Confined) return Refuse(Error, "rename", From);
  if (!Target.Folder || Target.Name.isEmpty()) return Fail(Error, "rename", To, KOsNotFound);
  const TZEntry* Old = EntryAt(Target);
  // With Replace the link itself is overwritten and nothing is written through it, so only a
  // rename without Replace is refused here.
  if (As<TZLink>(Old) && Confined && !Replace) return Refuse(Error, "rename", To);
  // An entry is not in its own way: renaming a file to its own name, or over another hard link to
  // it, passes even without Replace.
  if (Old && !SameEntry(Old, Moved)) {
    if (As<TZFolder>(Old)) return Fail(Error, "rename", To, KOsIsFolder);
    if (!Replace) return Fail(Error, "rename", To, KOsFileExists);
    if (const TZNodePtr Node = As<TZNode>(Old); Node && Node->ReadOnly)
      return Fail(Error, "rename", To, KOsAccessDenied);
  }
  if (!CountCall(Error, "rename", To)) return false;
  // Copied first, because Moved points into the map that loses the name on the next line. Erasing
  // has to come before the insertion, or renaming a file to its own name would delete it.
  const TZEntry Entry = *Moved;
  Source.Folder->Names.erase(Source.Name);
  Target.Folder->Names[Target.Name] = Entry;
  return true;
}

bool TZMemoryFileSystem::IsReadOnly(const QString& Path) {
  const TZNodePtr Node = As<TZNode>(EntryAt(Locate(Path, true)));
  return Node && Node->ReadOnly;
}

bool TZMemoryFileSystem::CopyPermissions(const QString& From, const QString& To, TZOsError* Error) {
  const TZPlace SourcePlace = Locate(From, true);
  const TZPlace TargetPlace = Locate(To, true);
  if (SourcePlace.Link) return Refuse(Error, "stat", SourcePlace.LinkPath);
  if (TargetPlace.Link) return Refuse(Error, "chmod", TargetPlace.LinkPath);
  const TZNodePtr Source = As<TZNode>(EntryAt(SourcePlace));
  const TZNodePtr Target = As<TZNode>(EntryAt(TargetPlace));
  if (!Source) return Fail(Error, "stat", From, KOsNotFound);
  if (!Target) return Fail(Error, "chmod", To, KOsNotFound);
  if (!CountCall(Error, "chmod", To)) return false;
  // Not subject to a crash: there is no durable side for this flag, and the states built take it
  // as it is now.
  Target->ReadOnly = Source->ReadOnly;
  return true;
}

bool TZMemoryFileSystem::SyncFolder(const QString& Folder, TZOsError* Error) {
  const TZPlace Place = Locate(Folder, true);
  if (Place.Link) return Refuse(Error, "fsync", Place.LinkPath);
  const TZFolderPtr Found = As<TZFolder>(EntryAt(Place));
  if (!Found) return Fail(Error, "fsync", Folder, KOsNotFound);
  if (!CountCall(Error, "fsync", Folder)) return false;
  // Covers this folder's names only, neither subfolders nor file bytes. After write, Flush(),
  // Rename() and this call, a crash shows the new file whole; without the Flush() a newly created
  // file could come back under its new name with no bytes.
  Found->Durable = Found->Names;
  return true;
}

bool TZMemoryFileSystem::HardLink(const QString& From, const QString& To, TZOsError* Error) {
  const TZPlace Source = Locate(From, false);
  const TZPlace Target = Locate(To, false);
  if (Source.Link) return Refuse(Error, "link", Source.LinkPath);
  if (Target.Link) return Refuse(Error, "link", Target.LinkPath);
  const TZEntry* Entry = EntryAt(Source);
  if (As<TZLink>(Entry) && ConfinedPathOf(From, nullptr)) return Refuse(Error, "link", From);
  const TZNodePtr Node = As<TZNode>(Entry);
  if (!Node) return Fail(Error, "link", From, KOsNotFound);
  if (!Target.Folder || Target.Name.isEmpty()) return Fail(Error, "link", To, KOsNotFound);
  if (EntryAt(Target)) return Fail(Error, "link", To, KOsFileExists);
  if (!CountCall(Error, "link", To)) return false;
  // Both names now share one node, so bytes, read-only flag, lock and sharing counts are common to
  // them.
  Target.Folder->Names[Target.Name] = Node;
  return true;
}

bool TZMemoryFileSystem::MakeFolder(const QString& Path, TZOsError* Error) {
  const TZPlace Place = Locate(Path, false);
  if (Place.Link) return Refuse(Error, "mkdir", Place.LinkPath);
  if (!Place.Folder || Place.Name.isEmpty())
    return Fail(Error, "mkdir", Path, Place.Folder || Place.Code ? KOsNotFound : KOsFileExists);
  if (EntryAt(Place)) return Fail(Error, "mkdir", Path, KOsFileExists);
  if (!CountCall(Error, "mkdir", Path)) return false;
  // Not durable until the parent is synced, so a crash can take the folder away with all that was
  // put in it.
  Place.Folder->Names[Place.Name] = std::make_shared<TZFolder>();
  return true;
}

bool TZMemoryFileSystem::RemoveFolder(const QString& Path, TZOsError* Error) {
  const TZPlace Place = Locate(Path, false);
  if (Place.Link) return Refuse(Error, "rmdir", Place.LinkPath);
  const TZEntry* Entry = EntryAt(Place);
  if (As<TZLink>(Entry) && ConfinedPathOf(Path, nullptr)) return Refuse(Error, "rmdir", Path);
  const TZFolderPtr Folder = As<TZFolder>(Entry);
  // The root has no parent Folder and is refused here as well.
  if (!Folder || !Place.Folder) return Fail(Error, "rmdir", Path, KOsNotFound);
  if (!Folder->Names.empty()) return Fail(Error, "rmdir", Path, KOsAccessDenied);
  if (!CountCall(Error, "rmdir", Path)) return false;
  Place.Folder->Names.erase(Place.Name);
  return true;
}

bool TZMemoryFileSystem::ListFolder(const QString& Folder, QStringList* Names, TZOsError* Error) {
  const TZPlace Place = Locate(Folder, true);
  if (Place.Link) return Refuse(Error, "opendir", Place.LinkPath);
  const TZEntry* Entry = EntryAt(Place);
  if (As<TZLink>(Entry)) return Refuse(Error, "opendir", Folder);
  const TZFolderPtr Found = As<TZFolder>(Entry);
  if (!Found) return Fail(Error, "opendir", Folder, KOsNotFound);
  // Names may be null to ask only whether the folder can be listed. On failure the list is left as
  // it was.
  if (Names) {
    Names->clear();
    for (const auto& [Name, Sub] : Found->Names) *Names << Name;
  }
  return true;
}

std::unique_ptr<TZFileLock> TZMemoryFileSystem::LockFile(const QString& Path, bool Create,
                                                         TZOsError* Error) {
  const TZPlace Place = Locate(Path, true);
  if (Place.Link) return Refuse(Error, "open", Place.LinkPath), nullptr;
  const TZEntry* Entry = EntryAt(Place);
  if (As<TZLink>(Entry)) return Refuse(Error, "open", Path), nullptr;
  TZNodePtr Node = As<TZNode>(Entry);
  // A missing file is made only when Create is set and its folder exists; an Entry that is no file
  // can only be a folder at this point.
  if (!Node && (!Create || !Place.Folder || Place.Name.isEmpty() || Entry))
    return Fail(Error, "open", Path, Entry ? KOsIsFolder : KOsNotFound), nullptr;
  // A second lock fails at once instead of waiting, also through another hard link to the same
  // file.
  if (Node && Node->Locked) return Fail(Error, "flock", Path, KOsSharing, true), nullptr;
  if (!CountCall(Error, "flock", Path)) return nullptr;
  if (!Node) {
    Node = std::make_shared<TZNode>();
    Place.Folder->Names[Place.Name] = Node;
  }
  return std::make_unique<TZMemoryLock>(*this, Node, Place.Folder, Place.Name);
}

// A fixed figure: writing files does not lower it.
qint64 TZMemoryFileSystem::FreeSpace(const QString& Folder, TZOsError* Error) {
  if (!DirExists(Folder)) return Fail(Error, "statvfs", Folder, KOsNotFound), -1;
  return FFreeSpace;
}

// Everything is on one volume, number 1. The last link is not followed, so a link to nothing still
// has a volume.
qint64 TZMemoryFileSystem::VolumeOf(const QString& Path, TZOsError* Error) {
  if (NameKind(Path) != TZNameKind::None) return 1;
  Fail(Error, "stat", Path, KOsNotFound);
  return -1;
}
