// zelt-pack check: a data folder judged as the program judges it before it lets a
// player install or remove, so that no archive ships data the program would refuse.
//
//   check [--data DOSSIER]       (default: ./DRX)
//
// The requirements check (both lists present and loaded) and the source checks of an
// installation and a removal, with the program's messages; each entry that fails is
// named with its reason. Standard output: every entry of both lists as the program
// loaded them, one a line, fields separated by tabs (UTF-8):
//   LIST  INDEX  TAG  FILE  PATCHFILE  FILESHA1  PATCHFILESHA1  FILEPATCHEDSHA1
// Standard error: the refusals, and notices that change nothing (an entry whose tag no
// walk follows; a file of the folder that no list takes). Exit 1 after a refusal.
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <algorithm>
#include <set>

#include "patcher/game/ZDRPatcher.h"
#include "patcher/game/ZListEntry.h"
#include "patcher/report/ZReport.h"
#include "tools/ZeltPack.h"

namespace {

const char* const KSynopsis = "check [--data DOSSIER]";

// The lists' sources and the game's manifest, which zelt-pack build writes beside the
// lists: no data of the program, and release.sh leaves them out.
const char* const KBesideTheLists[] = {"zelt_install.ini", "zelt_uninstall.ini",
                                       "game-version.sha1", "zelt_version"};

QString Reason(const TZSourceFinding& Finding) {
  switch (Finding.Problem) {
    case TZSourceProblem::Unsafe:
      return QStringLiteral(
                 "« %1 » n'est pas un chemin relatif qui reste dans son dossier (chemin absolu, "
                 "lecteur ou « .. »), ou Windows le lirait autrement (un nom finissant par un "
                 "point ou une espace, un nom court comme « NOM~1.TXT », le dossier « .zelt-walk » "
                 "du programme) : le programme refuse l'entrée")
          .arg(Finding.File);
    case TZSourceProblem::NoFile:
      return QStringLiteral(
                 "l'entrée ne nomme pas de fichier de données ou n'en donne pas l'empreinte "
                 "(« %1 », « %2 »)")
          .arg(Finding.File, Finding.Digest);
    case TZSourceProblem::Missing:
      return QStringLiteral(
                 "le fichier « %1 » manque dans les données (les majuscules comptent hors de "
                 "Windows)")
          .arg(Finding.File);
    case TZSourceProblem::Unreadable:
      return QStringLiteral("le fichier « %1 » ne peut pas être lu").arg(Finding.File);
    case TZSourceProblem::Altered:
      return QStringLiteral("l'empreinte de « %1 » n'est pas celle de la liste (%2)")
          .arg(Finding.File, Finding.Digest);
  }
  return QString();
}

void PrintEntries(const QString& List, const TZTPFileHeaderArr& Entries) {
  int Index = 0;
  for (const TZTPFileHeader& Entry : Entries) {
    const QStringList Fields{List,
                             QString::number(Index++),
                             EntryText(Entry.Tag),
                             EntryText(Entry.FFile),
                             EntryText(Entry.PatchFile),
                             EntryText(Entry.FileSHA1),
                             EntryText(Entry.PatchFileSHA1),
                             EntryText(Entry.FilePatchedSHA1)};
    PrintOut(Fields.join(u'\t'));
  }
}

// The data files that the source checks read, relative to the folder with "/".
std::set<QString> TakenFiles(const TZTPFileHeaderArr& Install, const TZTPFileHeaderArr& Uninstall) {
  std::set<QString> Taken{QStringLiteral("zelt_install"), QStringLiteral("zelt_uninstall")};
  for (const TZTPFileHeader& Entry : Install)
    Taken.insert(SlashedPath(EntryKind(Entry) == TZEntryKind::Patch ? EntryText(Entry.PatchFile)
                                                                    : EntryText(Entry.FFile)));
  for (const TZTPFileHeader& Entry : Uninstall)
    if (EntryKind(Entry) == TZEntryKind::Patch)
      Taken.insert(SlashedPath(EntryText(Entry.PatchFile)));
  return Taken;
}

// Files of the folder that no list takes; hidden ones are no data (release.sh leaves
// them out), nor are the lists' sources and the manifest.
void NoticeUntakenFiles(const QString& Folder, const std::set<QString>& Taken) {
  QDirIterator It(Folder, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
  QStringList Untaken;
  while (It.hasNext()) {
    const QString Relative = QDir(Folder).relativeFilePath(It.next());
    if (Relative.startsWith(u'.') || Relative.contains(QStringLiteral("/."))) continue;
    if (Taken.count(Relative)) continue;
    if (std::find_if(std::begin(KBesideTheLists), std::end(KBesideTheLists), [&](const char* Name) {
          return Relative == QLatin1String(Name);
        }) != std::end(KBesideTheLists))
      continue;
    Untaken << Relative;
  }
  Untaken.sort();
  for (const QString& File : Untaken)
    PrintErr(QStringLiteral("attention : « %1 » n'est pris par aucune liste").arg(File));
}

}  // namespace

int CmdCheck(const QStringList& Args) {
  QString Data = QStringLiteral("DRX");
  if (Args.size() == 2 && Args[0] == QLatin1String("--data") && !Args[1].isEmpty())
    Data = Args[1];
  else if (!Args.isEmpty())
    return UsageError(QString::fromLatin1(KSynopsis));
  Data = QFileInfo(Data).absoluteFilePath();

  TZDRPatcher Patcher(QDir::toNativeSeparators(Data));
  TZDRPatcherError Failed = 0;
  QString FailedList;
  Patcher.OnCheckRequirementsError() = [&](TZDRPatcher*, TZDRPatcherError Error,
                                           const QString& Filename) {
    Failed = Error;
    FailedList = Filename;
  };
  if (!Patcher.LoadLists()) {
    PrintDialog(RequirementsErrorText(Failed, FailedList));
    return KExitFailed;
  }
  PrintEntries(QStringLiteral("zelt_install"), Patcher.InstFile());
  PrintEntries(QStringLiteral("zelt_uninstall"), Patcher.UnstFile());

  int Refused = 0;
  for (const bool Install : {true, false}) {
    const QString List =
        Install ? QStringLiteral("zelt_install") : QStringLiteral("zelt_uninstall");
    for (const TZSourceFinding& Finding : Patcher.SourceFindings(Install)) {
      PrintErr(
          QStringLiteral("%1, entrée %2 : %3").arg(List).arg(Finding.Index).arg(Reason(Finding)));
      ++Refused;
    }
    int Index = 0;
    for (const TZTPFileHeader& Entry : Install ? Patcher.InstFile() : Patcher.UnstFile()) {
      if (EntryKind(Entry) == TZEntryKind::Other)
        PrintErr(QStringLiteral("attention : %1, entrée %2 : l'étiquette « %3 » n'est suivie ni à "
                                "l'installation ni à la désinstallation")
                     .arg(List)
                     .arg(Index)
                     .arg(EntryText(Entry.Tag)));
      ++Index;
    }
  }
  NoticeUntakenFiles(Data, TakenFiles(Patcher.InstFile(), Patcher.UnstFile()));
  if (Refused > 0) {
    PrintDialog(CorruptedDataMessage());
    return KExitFailed;
  }
  return KExitOk;
}
