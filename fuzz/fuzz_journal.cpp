// The walk's journal read and acted upon, over the in-memory file system: any bytes as
// the journal of an interrupted walk in a small game folder that holds undo copies, a
// link to a folder outside it and a link to a file outside it. Checks besides the
// sanitizers: nothing outside the game folder changes, whatever the journal says; the
// dry run changes nothing at all; a journal that is refused leaves the game folder as
// it was; one that is accepted names the hidden folder only as the walk spells it, for
// the files of the installed state, and no name that Windows would read otherwise, so
// that the lock is never touched; nothing throws.
#include <cstdlib>

#include "fuzz/ZFuzzCommon.h"
#include "patcher/game/ZWalkJournal.h"

namespace {

volatile qsizetype GSeen = 0;

// Everything of the file system but the game folder.
std::map<QString, QByteArray> Elsewhere(const TZMemoryFileSystem& Fs) {
  std::map<QString, QByteArray> State = Fs.Snapshot();
  std::erase_if(State, [](const auto& Item) {
    return Item.first == u"game" || Item.first.startsWith(u"game/");
  });
  return State;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  TZMemoryFileSystem& Fs = FuzzFileSystem();
  Fs.Clear();
  const QString Game = QStringLiteral("/game/");
  Fs.AddFile("/game/scripts/titles.txt", "titles");
  Fs.AddFile("/game/resource/fr/notes.txt", "notes");
  Fs.AddFolder("/game/maps");
  Fs.AddFile("/game/.zelt-walk/u1", "undo one");
  Fs.AddFile("/game/.zelt-walk/u2", "undo two");
  Fs.AddFile("/game/.zelt-walk/folders", "resource/fr\n");
  Fs.AddFile("/game/.zelt-walk/lock", "held");
  Fs.AddFile("/outside/precious.txt", "precious");
  Fs.AddFolder("/outside/empty");
  Fs.AddFile("/data/zelt_install", "list");
  Fs.AddLink("/game/lnk", "/outside");
  Fs.AddLink("/game/scripts/flink", "/outside/precious.txt");
  const QByteArray Journal(reinterpret_cast<const char*>(Data), qsizetype(Size));
  Fs.AddFile("/game/.zelt-walk/journal", Journal);

  const auto Line = [](bool, const QString& Text) { GSeen = GSeen + Text.size(); };
  const std::map<QString, QByteArray> Outside = Elsewhere(Fs);
  const std::map<QString, QByteArray> Start = Fs.Snapshot();
  const std::optional<TZWalkJournal> Parsed = TZWalkJournal::Parse(Journal);
  const bool Readable = Parsed.has_value();
  if (Parsed)
    for (const TZWalkStep& Step : Parsed->Steps) {
      if (!NamesStayAsWritten(Step.Path)) std::abort();
      if (MayBeHiddenFolder(Step.Path) &&
          !(Step.Path.startsWith(u".zelt-walk/") &&
            IsInstalledStateName(Step.Path.mid(QStringView(u".zelt-walk/").size()))))
        std::abort();
    }
  try {
    RecoverWalk(Game, Line, nullptr, /*DryRun*/ true);
    if (Fs.Snapshot() != Start) std::abort();
    RecoverWalk(Game, Line);
  } catch (...) {
    std::abort();
  }
  if (Elsewhere(Fs) != Outside) std::abort();
  if (Fs.FileData("/game/.zelt-walk/lock") != "held") std::abort();
  if (!Readable && Fs.Snapshot() != Start) std::abort();
  return 0;
}
