#include "patcher/game/ZWalkJournal.h"

#include <QDir>
#include <QRegularExpression>

#include "patcher/game/ZListEntry.h"
#include "patcher/game/ZWalkText.h"
#include "platform/ZFileSystem.h"
#include "platform/ZPaths.h"
#include "util/ZAtomicFile.h"

namespace {

const QByteArray KMagic = "zelt-walk 1";
const QByteArray KEnd = "end";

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

std::optional<TZWalkStep::TZKind> KindOf(const QByteArray& Name) {
  for (const auto Kind : {TZWalkStep::Replace, TZWalkStep::Create, TZWalkStep::Remove,
                          TZWalkStep::MakeFolder, TZWalkStep::RemoveFolder})
    if (Name == KindName(Kind)) return Kind;
  return std::nullopt;
}

bool NeedsUndoCopy(TZWalkStep::TZKind Kind) {
  return Kind == TZWalkStep::Replace || Kind == TZWalkStep::Remove;
}

bool IsUndoName(const QString& Name) {
  static const QRegularExpression KName(QStringLiteral("^u[0-9]{1,6}$"));
  return KName.match(Name).hasMatch();
}

}  // namespace

QByteArray TZWalkJournal::Format() const {
  QByteArray Text = KMagic + '\n' + (Install ? "install" : "uninstall") + '\n';
  for (const TZWalkStep& Step : Steps)
    Text += QByteArray(KindName(Step.Kind)) + ' ' +
            (Step.Undo.isEmpty() ? QByteArray("-") : Step.Undo.toUtf8()) + ' ' +
            Step.Path.toUtf8() + '\n';
  return Text + KEnd + '\n';
}

std::optional<TZWalkJournal> TZWalkJournal::Parse(const QByteArray& Text) {
  if (!Text.endsWith('\n')) return std::nullopt;
  const QList<QByteArray> Lines = Text.chopped(1).split('\n');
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
    const qsizetype First = Line.indexOf(' ');
    const qsizetype Second = First < 0 ? -1 : Line.indexOf(' ', First + 1);
    if (Second < 0) return std::nullopt;
    const std::optional<TZWalkStep::TZKind> Kind = KindOf(Line.left(First));
    if (!Kind) return std::nullopt;
    TZWalkStep Step;
    Step.Kind = *Kind;
    const QString Undo = QString::fromUtf8(Line.mid(First + 1, Second - First - 1));
    Step.Path = QString::fromUtf8(Line.mid(Second + 1));
    if (NeedsUndoCopy(Step.Kind) ? !IsUndoName(Undo) : Undo != u"-") return std::nullopt;
    if (NeedsUndoCopy(Step.Kind)) Step.Undo = Undo;
    if (Step.Path.isEmpty() || Step.Path.contains(u'\\') || !IsSafeRelativePath(Step.Path))
      return std::nullopt;
    Journal.Steps.push_back(Step);
  }
  return Journal;
}

QString WalkFolderOf(const QString& GameDir) {
  return GameDir + QString::fromUtf16(KWalkFolderName) + QDir::separator();
}

QString WalkPath(const QString& GameDir, const QString& Relative) {
  return GameDir + QDir::toNativeSeparators(Relative);
}

void WriteWalkJournal(const QString& GameDir, const TZWalkJournal& Journal) {
  TZFileSystem& Fs = FileSystem();
  const QString Folder = WalkFolderOf(GameDir);
  TZOsError Error;
  if (!Fs.DirExists(Folder)) {
    if (!Fs.MakeFolder(Folder, &Error)) ThrowFileError(Error);
    if (!Fs.SyncFolder(GameDir, &Error)) ThrowFileError(Error);
  }
  // Written and renamed at once: the walk must not begin before the journal is on disk.
  TZAtomicFile File(Folder + QString::fromUtf16(KWalkJournalName));
  if (!File.Open(&Error) || !File.Write(Journal.Format(), &Error) || !File.Commit(&Error))
    ThrowFileError(Error);
  if (!Fs.SyncFolder(Folder, &Error)) ThrowFileError(Error);
}

bool UndoWalk(const QString& GameDir, const TZWalkJournal& Journal, const TZWalkLine& Line) {
  TZFileSystem& Fs = FileSystem();
  const QString Folder = WalkFolderOf(GameDir);
  bool Ok = true;
  const auto Failed = [&](const TZOsError& Error) {
    Line(true, WalkText(TZWalkText::StepNotUndone, Error.Path, EZFileError(Error).Message()));
    Ok = false;
  };
  for (auto It = Journal.Steps.rbegin(); It != Journal.Steps.rend(); ++It) {
    const QString Path = WalkPath(GameDir, It->Path);
    TZOsError Error;
    switch (It->Kind) {
      case TZWalkStep::Replace:
      case TZWalkStep::Remove: {
        const QString Copy = Folder + It->Undo;
        if (!Fs.FileExists(Copy)) break;  // the step had not begun, or is undone already
        if (!Fs.Rename(Copy, Path, /*Replace*/ true, &Error)) {
          Failed(Error);
          break;
        }
        Fs.SyncFolder(FolderOf(Path), nullptr);
        Line(false, WalkText(TZWalkText::FileRestored, Path));
        break;
      }
      case TZWalkStep::Create:
        if (!Fs.FileExists(Path)) break;
        if (!Fs.Remove(Path, &Error)) {
          Failed(Error);
          break;
        }
        Fs.SyncFolder(FolderOf(Path), nullptr);
        Line(false, WalkText(TZWalkText::AddedFileRemoved, Path));
        break;
      case TZWalkStep::MakeFolder:
        if (!Fs.DirExists(Path)) break;
        if (!Fs.RemoveFolder(Path, &Error)) {
          Failed(Error);
          break;
        }
        Line(false, WalkText(TZWalkText::AddedFolderRemoved, Path));
        break;
      case TZWalkStep::RemoveFolder:
        if (Fs.DirExists(Path)) break;
        if (!Fs.MakeFolder(Path, &Error)) {
          Failed(Error);
          break;
        }
        Line(false, WalkText(TZWalkText::FolderRestored, Path));
        break;
    }
  }
  return Ok;
}

void CleanWalkFolder(const QString& GameDir) {
  TZFileSystem& Fs = FileSystem();
  const QString Folder = WalkFolderOf(GameDir);
  if (!Fs.DirExists(Folder)) return;
  const QString Journal = QString::fromUtf16(KWalkJournalName);
  // Without its journal the rest is mere leftovers: the journal goes first.
  if (Fs.FileExists(Folder + Journal) && Fs.Remove(Folder + Journal, nullptr))
    Fs.SyncFolder(Folder, nullptr);
  QStringList Names;
  if (!Fs.ListFolder(Folder, &Names, nullptr)) return;
  for (const QString& Name : Names)
    if (Name != QString::fromUtf16(KWalkFoldersName)) Fs.Remove(Folder + Name, nullptr);
  if (Fs.ListFolder(Folder, &Names, nullptr) && Names.isEmpty()) {
    Fs.RemoveFolder(Folder, nullptr);
    Fs.SyncFolder(GameDir, nullptr);
  }
}

QString DamagedJournalMessage(const QString& JournalPath) {
  return WalkText(TZWalkText::DamagedJournal, JournalPath, FolderOf(JournalPath));
}

TZRecovery RecoverWalk(const QString& GameDir, const TZWalkLine& Line, bool* Install) {
  TZFileSystem& Fs = FileSystem();
  const QString Folder = WalkFolderOf(GameDir);
  if (!Fs.DirExists(Folder)) return TZRecovery::Nothing;
  const QString JournalPath = Folder + QString::fromUtf16(KWalkJournalName);
  if (!Fs.FileExists(JournalPath)) {
    QStringList Names;
    if (!Fs.ListFolder(Folder, &Names, nullptr)) return TZRecovery::Nothing;
    Names.removeAll(QString::fromUtf16(KWalkFoldersName));
    CleanWalkFolder(GameDir);  // an empty hidden folder goes too
    if (Names.isEmpty()) return TZRecovery::Nothing;
    Line(false, WalkText(TZWalkText::LeftoversRemoved, Folder));
    return TZRecovery::Cleaned;
  }
  std::optional<TZWalkJournal> Journal;
  try {
    Journal = TZWalkJournal::Parse(ReadWholeFile(JournalPath));
  } catch (const EZFileError&) {
    Journal.reset();
  }
  if (!Journal) {
    Line(true, DamagedJournalMessage(JournalPath));
    return TZRecovery::Damaged;
  }
  if (Install) *Install = Journal->Install;
  Line(false, WalkText(Journal->Install ? TZWalkText::InterruptedInstallFound
                                        : TZWalkText::InterruptedUninstallFound,
                       GameDir));
  if (!UndoWalk(GameDir, *Journal, Line)) return TZRecovery::Failed;
  CleanWalkFolder(GameDir);
  Line(false,
       WalkText(Journal->Install ? TZWalkText::RecoveredInstall : TZWalkText::RecoveredUninstall));
  return TZRecovery::Restored;
}
