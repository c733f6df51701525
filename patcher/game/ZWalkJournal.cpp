/*
 * Turns a walk's steps into journal text and back, and uses that journal to put the game folder
 * back after a failure or an interruption. WriteWalkJournal must succeed before the first change.
 * From then on a step's undo copy in the hidden folder shows whether that step may have begun.
 * UndoWalk reverses the steps and can be repeated, so RecoverWalk keeps the journal and the copies
 * after a failed undo. CleanWalkFolder comes last, because it deletes what an undo works from.
 */
#include "patcher/game/ZWalkJournal.h"

#include <QDir>
#include <algorithm>
#include <QRegularExpression>
#include <cstring>

#include "patcher/game/ZListEntry.h"
#include "patcher/game/ZWalkRecord.h"
#include "patcher/game/ZWalkText.h"
#include "patcher/text/ZCopyLoop.h"
#include "platform/ZFileSystem.h"
#include "platform/ZOsErrorText.h"
#include "platform/ZPaths.h"
#include "util/ZAtomicFile.h"

namespace {

// Parse compares the whole first line, so a journal with any other text here counts as damaged.
const QByteArray KMagic = "zelt-walk 1";
// Closes the step list: a journal cut short lacks this line and Parse refuses it.
const QByteArray KEnd = "end";

// These words are part of the journal's format. KindOf reads them back through this same function,
// so writing and reading cannot drift apart.
const char* KindName(TZWalkStep::TZKind Kind) {
  switch (Kind) {
    case TZWalkStep::Replace: return "replace";
    case TZWalkStep::Create: return "create";
    case TZWalkStep::Remove: return "remove";
    case TZWalkStep::MakeFolder: return "mkdir";
    case TZWalkStep::RemoveFolder: return "rmdir";
  }
  return "?";
}

// A new kind must be added to this list as well as to KindName, or Parse refuses every journal
// that contains it.
std::optional<TZWalkStep::TZKind> KindOf(const QByteArray& Name) {
  for (const auto Kind : {TZWalkStep::Replace, TZWalkStep::Create, TZWalkStep::Remove,
                          TZWalkStep::MakeFolder, TZWalkStep::RemoveFolder})
    if (Name == KindName(Kind)) return Kind;
  return std::nullopt;
}

// These two kinds take away content that only a copy can bring back. The other kinds are undone
// from the path alone.
bool NeedsUndoCopy(TZWalkStep::TZKind Kind) {
  return Kind == TZWalkStep::Replace || Kind == TZWalkStep::Remove;
}

// Accepts u1 or u999999, for example. With no separator or dot possible, the name joined to the
// hidden folder's path stays inside that folder.
bool IsUndoName(const QString& Name) {
  static const QRegularExpression KName(QStringLiteral("^u[0-9]{1,6}$"));
  return KName.match(Name).hasMatch();
}

// A path that the walk could have written (patcher/game/ZListEntry.h): a game file's,
// or in the hidden folder one of the files of the installed state (the folder list, the
// record and its patches), the only paths there a walk changes.
bool IsWalkPath(const QString& Path) {
  switch (KeptPathPlace(Path)) {
    case TZKeptPath::Refused: return false;
    case TZKeptPath::Game: return true;
    case TZKeptPath::Hidden: break;
  }
  // The added 1 skips the separator after the hidden folder's name, so only what follows it is
  // tested.
  return IsInstalledStateName(Path.mid(QStringView(KWalkFolderName).size() + 1));
}

QString HiddenPath(const QString& GameDir, const char16_t* Name) {
  return WalkFolderOf(GameDir) + QString::fromUtf16(Name);
}

// Whether the regular file File holds exactly the bytes of the regular file Copy: a
// file that is still its undo copy needs no undo (the step had not changed it, or an
// earlier undo already gave it back), whatever keeps the copy from taking its place
// (another volume, a full disk).
bool SameBytes(const QString& File, const QString& Copy) {
  TZFileSystem& Fs = FileSystem();
  if (Fs.NameKind(File) != TZNameKind::File) return false;
  const auto A = Fs.Open(File, TZAccess::Read, TZShare::ReadWrite, nullptr);
  const auto B = Fs.Open(Copy, TZAccess::Read, TZShare::ReadWrite, nullptr);
  // A file that cannot be opened or measured counts as different, so the caller reports a failed
  // undo rather than assuming success.
  if (!A || !B || A->Size() < 0 || A->Size() != B->Size()) return false;
  QByteArray BufferA(KCopyBlockSize, Qt::Uninitialized), BufferB(KCopyBlockSize, Qt::Uninitialized);
  for (;;) {
    const qint64 GotA = ReadFully(*A, BufferA.data(), KCopyBlockSize);
    const qint64 GotB = ReadFully(*B, BufferB.data(), KCopyBlockSize);
    if (GotA < 0 || GotA != GotB) return false;
    // Both counts are equal here, so zero means that both files ended together with no difference
    // found.
    if (GotA == 0) return true;
    if (std::memcmp(BufferA.constData(), BufferB.constData(), std::size_t(GotA)) != 0) return false;
  }
}

}  // namespace

// One line per step: kind, undo name or "-", path. An installation that replaces one file and adds
// another gives "zelt-walk 1", "install", "replace u1 data/a.txt", "create - data/b.txt", "end".
// The path stands last because it may contain spaces.
QByteArray TZWalkJournal::Format() const {
  QByteArray Text = KMagic + '\n' + (Install ? "install" : "uninstall") + '\n';
  for (const TZWalkStep& Step : Steps)
    Text += QByteArray(KindName(Step.Kind)) + ' ' +
            (Step.Undo.isEmpty() ? QByteArray("-") : Step.Undo.toUtf8()) + ' ' +
            Step.Path.toUtf8() + '\n';
  return Text + KEnd + '\n';
}

std::optional<TZWalkJournal> TZWalkJournal::Parse(const QByteArray& Text) {
  // Format ends each line with a newline. The last one is checked here and then cut off, so that
  // the split does not give an empty line after "end".
  if (!Text.endsWith('\n') || Text.size() > KWalkJournalLimit) return std::nullopt;
  const QList<QByteArray> Lines = Text.chopped(1).split('\n');
  // The shortest journal has three lines: magic, direction and end. One without steps is therefore
  // valid.
  if (Lines.size() < 3 || Lines.first() != KMagic || Lines.last() != KEnd) return std::nullopt;
  TZWalkJournal Journal;
  if (Lines[1] == "install")
    Journal.Install = true;
  else if (Lines[1] == "uninstall")
    Journal.Install = false;
  else
    return std::nullopt;
  for (qsizetype I = 2; I + 1 < Lines.size(); ++I) {
    const QByteArray& Line = Lines[I];
    if (!IsPlainText(Line)) return std::nullopt;
    // Only the first two spaces separate fields. In "replace u1 data/my file.txt" they are at 7
    // and 10, which gives "u1" and the path "data/my file.txt" with its space kept.
    const qsizetype First = Line.indexOf(' ');
    const qsizetype Second = First < 0 ? -1 : Line.indexOf(' ', First + 1);
    if (Second < 0) return std::nullopt;
    const std::optional<TZWalkStep::TZKind> Kind = KindOf(Line.left(First));
    if (!Kind) return std::nullopt;
    TZWalkStep Step;
    Step.Kind = *Kind;
    const QString Undo = QString::fromUtf8(Line.mid(First + 1, Second - First - 1));
    Step.Path = QString::fromUtf8(Line.mid(Second + 1));
    // The undo name must be present exactly when the kind needs one: "replace -" and "create u1"
    // both refuse the whole journal.
    if (NeedsUndoCopy(Step.Kind) ? !IsUndoName(Undo) : Undo != u"-") return std::nullopt;
    if (NeedsUndoCopy(Step.Kind)) Step.Undo = Undo;
    // Checked before any step is undone, because UndoWalk deletes and renames at these paths. One
    // bad path refuses the whole journal, so no journal is undone in part.
    if (!IsWalkPath(Step.Path)) return std::nullopt;
    Journal.Steps.push_back(Step);
  }
  return Journal;
}

// These files outlive a walk: the clean-up keeps them, and they are the only hidden paths that a
// journal step may name.
bool IsInstalledStateName(const QString& Name) {
  return Name == QString::fromUtf16(KWalkFoldersName) || IsRecordFileName(Name);
}

QString WalkFolderOf(const QString& GameDir) {
  return GameDir + QString::fromUtf16(KWalkFolderName) + QDir::separator();
}

// Journal paths use "/" on every system and are converted only here. GameDir must end with a
// separator, since the two are simply joined.
QString WalkPath(const QString& GameDir, const QString& Relative) {
  return GameDir + QDir::toNativeSeparators(Relative);
}

TZHiddenFolder HiddenFolderState(const QString& GameDir) {
  TZConfinement Confined(GameDir);
  switch (FileSystem().NameKind(GameDir + QString::fromUtf16(KWalkFolderName))) {
    case TZNameKind::None: return TZHiddenFolder::Missing;
    case TZNameKind::Folder: return TZHiddenFolder::Folder;
    case TZNameKind::Link: return TZHiddenFolder::Link;
    case TZNameKind::File:
    case TZNameKind::Other: break;
  }
  return TZHiddenFolder::File;
}

// Meant for the Link and File states only: any state other than Link gets the message about a
// file.
QString HiddenFolderMessage(const QString& GameDir, TZHiddenFolder State) {
  return WalkText(State == TZHiddenFolder::Link ? TZWalkText::HiddenFolderIsLink
                                                : TZWalkText::HiddenFolderIsFile,
                  GameDir + QString::fromUtf16(KWalkFolderName));
}

// A match alone does not make a file a leftover, since the folder list and the lock match too.
// CleanWalkFolder excludes those itself.
bool IsWalkFileName(const QString& Name) {
  // The journal, the folder list, the lock; TZAtomicFile's temporary files (the
  // journal's, the folder list's, a patched file's: "<name>.<8 letters>.tmp", or
  // "<8 letters>.tmp" for a long name); the copy's (8 letters and digits); the undo
  // copies, their parts and their second names; the parts of a kept game file's copy and
  // of the second name that gives it back (a copy where the volume has no hard links).
  static const QRegularExpression KNames(QStringLiteral(
      "^(journal|folders|lock|.+\\.[a-z0-9]{8}\\.tmp|[a-z0-9]{8}\\.tmp(\\.part)?|[A-Za-z0-9]{8}|"
      "o[0-9a-f]{40}\\.part|"
      "u[0-9]{1,6}(\\.undo)?(\\.part)?)$"));
  return KNames.match(Name).hasMatch();
}

// A hard link costs no space, but it shares the content with File. It therefore keeps the old
// bytes only if File is later replaced by a rename or removed, not written in place. UndoWalk also
// calls this the other way round, to give a copy a second name.
bool MakeUndoCopy(const QString& File, const QString& Copy, TZOsError* Error) {
  TZFileSystem& Fs = FileSystem();
  if (Fs.HardLink(File, Copy, Error)) return true;
  if (Error && Error->Link) return false;
  // The bytes go to a ".part" name first. UndoWalk takes the mere presence of the copy as proof
  // that it is complete, so its final name must not appear earlier.
  const QString Part = Copy + QStringLiteral(".part");
  const auto Source = Fs.Open(File, TZAccess::Read, TZShare::Read, Error);
  if (!Source) return false;
  auto Target = Fs.Create(Part, TZCreate::Replace, Error);
  if (!Target) return false;
  // The error is stored before Target goes, because it may be Target's own. Target is closed
  // before the removal, since Windows does not normally delete a file that is open.
  const auto Fail = [&](const TZOsError& Failure) {
    if (Error) *Error = Failure;
    Target.reset();
    Fs.Remove(Part, nullptr);
    return false;
  };
  const qint64 Size = Source->Size();
  if (Size < 0) return Fail(Source->Error());
  // A failed copy does not say which side failed: the target's error is reported if it has a code,
  // otherwise the source's.
  if (!CopyInChunks(*Source, *Target, Size, KCopyBlockSize, [](qint64) {}))
    return Fail(Target->Error().Code != 0 ? Target->Error() : Source->Error());
  // The content must reach the disk before the rename, or a power cut could leave the final name
  // on an incomplete copy.
  if (!Target->Flush() || !Target->Close()) return Fail(Target->Error());
  Target.reset();
  TZOsError Failure;
  // The permissions are set while the file still has its part name, so a copy under its final name
  // has them and an undo gives them back with the content.
  if (!Fs.CopyPermissions(File, Part, &Failure) || !Fs.Rename(Part, Copy, false, &Failure))
    return Fail(Failure);
  return true;
}

void WriteWalkJournal(const QString& GameDir, const TZWalkJournal& Journal) {
  TZConfinement Confined(GameDir);
  TZFileSystem& Fs = FileSystem();
  const QString Folder = WalkFolderOf(GameDir);
  TZOsError Error;
  const TZHiddenFolder State = HiddenFolderState(GameDir);
  // A file or a link in the folder's place is refused before anything is written, so the journal
  // cannot land elsewhere.
  if (State == TZHiddenFolder::File || State == TZHiddenFolder::Link)
    ThrowFileError({QStringLiteral("mkdir"), GameDir + QString::fromUtf16(KWalkFolderName),
                    KOsFileExists, false, State == TZHiddenFolder::Link});
  if (State == TZHiddenFolder::Missing) {
    if (!Fs.MakeFolder(Folder, &Error)) ThrowFileError(Error);
    // Makes the new folder's own name durable in the game folder. Otherwise a power cut could lose
    // the folder together with the journal in it.
    if (!Fs.SyncFolder(GameDir, &Error)) ThrowFileError(Error);
  }
  // Written and renamed at once: the walk must not begin before the journal is on disk.
  TZAtomicFile File(Folder + QString::fromUtf16(KWalkJournalName));
  if (!File.Open(&Error) || !File.Write(Journal.Format(), &Error) || !File.Commit(&Error))
    ThrowFileError(Error);
  // The rename that gives the journal its name is durable only once the folder holding that name
  // is flushed.
  if (!Fs.SyncFolder(Folder, &Error)) ThrowFileError(Error);
}

// A step that fails is told and the undo goes on with the others, so as much as possible is
// restored. The result is false if anything failed, and the caller must then keep the journal.
bool UndoWalk(const QString& GameDir, const TZWalkJournal& Journal, const TZWalkLine& Line,
              bool DryRun) {
  TZConfinement Confined(GameDir);
  TZFileSystem& Fs = FileSystem();
  const QString Folder = WalkFolderOf(GameDir);
  bool Ok = true;
  QStringList Touched;  // the folders whose names changed, flushed at the end
  const auto Failed = [&](const TZOsError& Error) {
    Line(true, WalkText(TZWalkText::StepNotUndone, Error.Path, EZFileError(Error).Message()));
    Ok = false;
  };
  const auto Changed = [&](const QString& Path) {
    if (!Touched.contains(FolderOf(Path))) Touched << FolderOf(Path);
  };
  const auto Say = [&](TZWalkText Done, TZWalkText Would, const QString& Path) {
    Line(false, WalkText(DryRun ? Would : Done, Path));
  };
  // Backwards, because later steps build on earlier ones. After "mkdir data/new" and "create
  // data/new/a.txt", the file goes first and the folder is empty when its turn comes.
  for (auto It = Journal.Steps.rbegin(); It != Journal.Steps.rend(); ++It) {
    const QString Path = WalkPath(GameDir, It->Path);
    TZOsError Error;
    switch (It->Kind) {
      case TZWalkStep::Replace:
      case TZWalkStep::Remove: {
        const QString Copy = Folder + It->Undo;
        // The step had not begun when its copy is missing. The copy stays: a second
        // name of it takes the file's place, so that this undo can be done again.
        if (Fs.NameKind(Copy) != TZNameKind::File) break;
        if (DryRun) {
          Say(TZWalkText::FileRestored, TZWalkText::WouldRestoreFile, Path);
          break;
        }
        const QString Second = Copy + QStringLiteral(".undo");
        // An undo that was itself interrupted can leave this second name behind, and a hard link
        // cannot be made over an existing name.
        if (Fs.NameKind(Second) == TZNameKind::File) Fs.Remove(Second, nullptr);
        if (!MakeUndoCopy(Copy, Second, &Error) || !Fs.Rename(Second, Path, true, &Error)) {
          if (Fs.NameKind(Second) == TZNameKind::File) Fs.Remove(Second, nullptr);
          // A restore that fails is no failure when the file already holds the copy's bytes, as
          // when the walk stopped between making the copy and changing the file.
          if (!SameBytes(Path, Copy)) {
            Failed(Error);
            break;
          }
        }
        Changed(Path);
        // The rename took a name out of the hidden folder as well, so both folders need a flush.
        Changed(Second);
        Say(TZWalkText::FileRestored, TZWalkText::WouldRestoreFile, Path);
        break;
      }
      case TZWalkStep::Create:
        // No file here means that the step had not begun or that an earlier undo already removed
        // it; neither is a failure.
        if (Fs.NameKind(Path) != TZNameKind::File) break;
        if (DryRun) {
          Say(TZWalkText::AddedFileRemoved, TZWalkText::WouldRemoveAddedFile, Path);
          break;
        }
        if (!Fs.Remove(Path, &Error)) {
          Failed(Error);
          break;
        }
        Changed(Path);
        Say(TZWalkText::AddedFileRemoved, TZWalkText::WouldRemoveAddedFile, Path);
        break;
      case TZWalkStep::MakeFolder:
        if (Fs.NameKind(Path) != TZNameKind::Folder) break;
        if (DryRun) {
          Say(TZWalkText::AddedFolderRemoved, TZWalkText::WouldRemoveAddedFolder, Path);
          break;
        }
        if (!Fs.RemoveFolder(Path, &Error)) {
          Failed(Error);
          break;
        }
        Changed(Path);
        Say(TZWalkText::AddedFolderRemoved, TZWalkText::WouldRemoveAddedFolder, Path);
        break;
      case TZWalkStep::RemoveFolder:
        // Anything under this name means there is no folder to remake. A walk that removed
        // data/x/y before data/x finds data/x first here, so the outer folder exists again before
        // the inner one is made.
        if (Fs.NameKind(Path) != TZNameKind::None) break;
        if (DryRun) {
          Say(TZWalkText::FolderRestored, TZWalkText::WouldRestoreFolder, Path);
          break;
        }
        if (!Fs.MakeFolder(Path, &Error)) {
          Failed(Error);
          break;
        }
        Changed(Path);
        Say(TZWalkText::FolderRestored, TZWalkText::WouldRestoreFolder, Path);
        break;
    }
  }
  // Every change durable before the journal that would do it again may go.
  for (const QString& Changed : Touched) {
    TZOsError Error;
    if (!Fs.DirExists(Changed)) continue;  // removed by a later undo
    // A failed flush also makes the result false, so the journal stays and the undo can be
    // repeated.
    if (!Fs.SyncFolder(Changed, &Error)) Failed(Error);
  }
  return Ok;
}

// Call it only once the walk is done or fully undone: it deletes the undo copies.
TZCleanUp CleanWalkFolder(const QString& GameDir) {
  TZConfinement Confined(GameDir);
  TZFileSystem& Fs = FileSystem();
  TZCleanUp Result;
  if (HiddenFolderState(GameDir) != TZHiddenFolder::Folder) return Result;
  const QString Folder = WalkFolderOf(GameDir);
  // Without its journal the rest is mere leftovers: the journal goes first, and for
  // good, before anything that it could still need.
  const QString Journal = HiddenPath(GameDir, KWalkJournalName);
  if (Fs.NameKind(Journal) != TZNameKind::None) {
    // The flush matters as much as the removal. If the journal came back after a power cut with
    // its copies gone, UndoWalk would take those steps for ones that had not begun and would skip
    // them.
    if (!Fs.Remove(Journal, nullptr) || !Fs.SyncFolder(Folder, nullptr)) {
      Result.JournalGone = false;
      return Result;
    }
  }
  QStringList Names;
  if (!Fs.ListFolder(Folder, &Names, nullptr)) return Result;
  for (const QString& Name : Names) {
    // Files with names the walk does not use stay, as do folders and links, whatever their names.
    if (IsInstalledStateName(Name) || Name == QString::fromUtf16(KWalkLockName) ||
        !IsWalkFileName(Name) || Fs.NameKind(Folder + Name) != TZNameKind::File)
      continue;
    if (Fs.Remove(Folder + Name, nullptr))
      ++Result.Removed;
    else
      ++Result.Left;
  }
  if (Result.Removed > 0) Fs.SyncFolder(Folder, nullptr);
  // The record of an installed translation, the lock or a foreign file keeps the folder in place.
  if (Fs.ListFolder(Folder, &Names, nullptr) && Names.isEmpty()) {
    Fs.RemoveFolder(Folder, nullptr);
    Fs.SyncFolder(GameDir, nullptr);
  }
  return Result;
}

QString DamagedJournalMessage(const QString& JournalPath) {
  return WalkText(TZWalkText::DamagedJournal, JournalPath, FolderOf(JournalPath));
}

namespace {

// The hidden folder without a journal: what a finished walk's clean-up left.
TZRecovery CleanLeftovers(const QString& GameDir, const TZWalkLine& Line, bool DryRun) {
  TZFileSystem& Fs = FileSystem();
  const QString Folder = WalkFolderOf(GameDir);
  QStringList Names;
  if (!Fs.ListFolder(Folder, &Names, nullptr)) return TZRecovery::Nothing;
  qsizetype Leftovers = 0;
  for (const QString& Name : Names)
    if (!IsInstalledStateName(Name) && Name != QString::fromUtf16(KWalkLockName) &&
        IsWalkFileName(Name))
      ++Leftovers;
  if (DryRun) {
    if (Leftovers > 0) Line(false, WalkText(TZWalkText::LeftoversWouldGo, Folder));
    return TZRecovery::Nothing;
  }
  const TZCleanUp Cleaned = CleanWalkFolder(GameDir);  // an empty hidden folder goes too
  // With 3 files removed and 2 left, the line is given 2 and 5. With none removed and none left,
  // nothing is told.
  if (Cleaned.Removed > 0 && Cleaned.Left == 0)
    Line(false, WalkText(TZWalkText::LeftoversRemoved, Folder));
  else if (Cleaned.Left > 0)
    Line(false, WalkText(TZWalkText::LeftoversLeft, Folder, QString::number(Cleaned.Left),
                         QString::number(Cleaned.Left + Cleaned.Removed)));
  return Cleaned.Removed > 0 ? TZRecovery::Cleaned : TZRecovery::Nothing;
}

}  // namespace

// Call it before a new walk, whose journal takes the same name. Install is set only once a usable
// journal has been read; the other ways out leave it as it was.
TZRecovery RecoverWalk(const QString& GameDir, const TZWalkLine& Line, bool* Install, bool DryRun,
                       const QStringList& GameFiles) {
  TZConfinement Confined(GameDir);
  TZFileSystem& Fs = FileSystem();
  const TZHiddenFolder State = HiddenFolderState(GameDir);
  if (State == TZHiddenFolder::Missing) return TZRecovery::Nothing;
  if (State != TZHiddenFolder::Folder) {
    Line(true, HiddenFolderMessage(GameDir, State));
    return TZRecovery::NotAFolder;
  }
  const QString JournalPath = HiddenPath(GameDir, KWalkJournalName);
  if (Fs.NameKind(JournalPath) == TZNameKind::None) return CleanLeftovers(GameDir, Line, DryRun);
  std::optional<TZWalkJournal> Journal;
  try {
    bool TooLarge = false;
    const QByteArray Text = ReadWholeFile(JournalPath, KWalkJournalLimit, &TooLarge);
    // A journal that is too large, unreadable or malformed leaves Journal empty, and all three end
    // as Damaged.
    if (!TooLarge) Journal = TZWalkJournal::Parse(Text);
  } catch (const EZFileError&) {
    Journal.reset();
  }
  // An undo of a step on a file that identifies the game would delete it or put another
  // content in its place: no walk writes such a step.
  const auto NamesGameFile = [&](const TZWalkStep& Step) {
    return std::any_of(GameFiles.begin(), GameFiles.end(), [&](const QString& File) {
      return MayNameFile(Step.Path, SlashedPath(File));
    });
  };
  // One such step discards the whole journal, before any other step is undone.
  if (Journal && std::any_of(Journal->Steps.begin(), Journal->Steps.end(), NamesGameFile))
    Journal.reset();
  // Nothing is changed here: the journal and the undo copies stay where they are.
  if (!Journal) {
    Line(true, DamagedJournalMessage(JournalPath));
    return TZRecovery::Damaged;
  }
  if (Install) *Install = Journal->Install;
  if (DryRun) {
    Line(false, WalkText(Journal->Install ? TZWalkText::InterruptedInstallFoundDry
                                          : TZWalkText::InterruptedUninstallFoundDry,
                         GameDir));
    UndoWalk(GameDir, *Journal, Line, true);
    Line(false, WalkText(TZWalkText::RecoveryPendingDry));
    return TZRecovery::Pending;
  }
  Line(false, WalkText(Journal->Install ? TZWalkText::InterruptedInstallFound
                                        : TZWalkText::InterruptedUninstallFound,
                       GameDir));
  // Returns before the clean-up, which would delete the copies that the next attempt needs.
  if (!UndoWalk(GameDir, *Journal, Line)) return TZRecovery::Failed;
  // The game files are already restored here, but a journal left behind would make a later start
  // undo the same steps again, over whatever had changed since. That is why this counts as a
  // failure.
  if (!CleanWalkFolder(GameDir).JournalGone) {
    Line(true, WalkText(TZWalkText::JournalNotRemoved, JournalPath));
    return TZRecovery::Failed;
  }
  Line(false,
       WalkText(Journal->Install ? TZWalkText::RecoveredInstall : TZWalkText::RecoveredUninstall));
  return TZRecovery::Restored;
}
