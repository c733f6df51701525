// zelt-pack hash, status, install and uninstall: the program's own steps over the
// game patcher, with its messages and log lines on the console.
#include <QDir>
#include <QFileInfo>

#include "hash/ZHash.h"
#include "patcher/game/ZGameManifest.h"
#include "patcher/game/ZSetupSession.h"
#include "patcher/game/ZWalkText.h"
#include "patcher/report/ZReport.h"
#include "platform/ZFileSystem.h"
#include "platform/ZStopRequest.h"
#include "tools/ZeltPack.h"

namespace {

const char* const KGameSynopsis = "%1 [--data DOSSIER] [--game DOSSIER] [--manifest FICHIER]";

QString Synopsis(const char* Command) {
  return QString::fromLatin1(KGameSynopsis).arg(QString::fromLatin1(Command));
}

QString YesNo(bool Value) { return Value ? QStringLiteral("oui") : QStringLiteral("non"); }

QString InstalledText(const TZTranslationFindings& Found) {
  switch (Found.State) {
    case TZTranslationState::NotInstalled: return QStringLiteral("non");
    case TZTranslationState::Installed: return QStringLiteral("oui");
    case TZTranslationState::Partly: return QStringLiteral("en partie");
    case TZTranslationState::Changed: break;
  }
  return Found.Translated > 0 ? QStringLiteral("en partie, fichiers à vérifier")
                              : QStringLiteral("non, fichiers à vérifier");
}

// With the versions, where the game folder's record names one: "oui (version 1.1)",
// "version 1.0 ; l'archive contient la version 1.1".
QString InstalledText(const TZTranslationFindings& Found, const TZSetupSession& Session) {
  const QString State = InstalledText(Found);
  const std::optional<TZWalkRecord>& Record = Session.Record();
  if (!Record || Found.Translated == 0) return State;
  const TZTranslationIdentity& Archive = Session.ArchiveIdentity();
  const QString Installed = Record->Identity.LabelBeside(Archive);
  if (!Session.HasArchive())
    return QStringLiteral("%1 (version %2 ; pas d'archive)").arg(State, Installed);
  if (!Session.OtherVersionInstalled())
    return QStringLiteral("%1 (version %2)").arg(State, Installed);
  QString Text = QStringLiteral("version %1 ; l'archive contient la version %2")
                     .arg(Installed, Archive.LabelBeside(Record->Identity));
  if (Found.State != TZTranslationState::Installed) Text += QStringLiteral(" (%1)").arg(State);
  return Text;
}

struct TZGameOptions {
  QString Data;
  QString Game;
  // The manifest of the game version to check for; empty: the compiled one.
  QString Manifest;
};

bool ParseOptions(const QStringList& Args, TZGameOptions& Options) {
  for (qsizetype I = 0; I < Args.size(); I += 2) {
    QString* Value = Args[I] == QLatin1String("--data")       ? &Options.Data
                     : Args[I] == QLatin1String("--game")     ? &Options.Game
                     : Args[I] == QLatin1String("--manifest") ? &Options.Manifest
                                                              : nullptr;
    if (!Value || I + 1 >= Args.size() || Args[I + 1].isEmpty()) return false;
    if (!Value->isEmpty()) return false;  // given twice
    *Value = QFileInfo(Args[I + 1]).absoluteFilePath();
  }
  return true;
}

// The game version that the command checks for: the compiled one, or the manifest's.
bool GameVersionOf(const TZGameOptions& Options, TZGameVersion& Version) {
  Version = CompiledGameVersion();
  if (Options.Manifest.isEmpty()) return true;
  QString Error;
  if (ReadGameManifest(Options.Manifest, Version, Error)) return true;
  PrintErr(Error);
  return false;
}

// How long zelt-pack waits for a game folder that another process holds, before it
// gives up (milliseconds).
constexpr int KFolderWait = 5000;

// The refusal when the wait was not enough.
QString BusyRefusal(const QString& GameDir) {
  return WalkText(TZWalkText::FolderBusy, GameDir) +
         QStringLiteral(" Rien n'a été modifié : recommencez quand elle sera terminée.");
}

// zelt-pack shows no check window: the session's steps only run. A game folder held by
// another process is waited for a few seconds, once, saying so.
class TZQuietSteps final : public TZSessionEvents {
 public:
  void CheckStep(TZCheckStep) override {}
  void WalkStarting(bool) override {}
  int WaitForFolder(const QString& GameDir, int Asked) override {
    if (Asked > 0) return 0;
    PrintErr(WalkText(TZWalkText::FolderBusy, GameDir) +
             QStringLiteral(" Attente de la fin (%1 secondes au plus)...").arg(KFolderWait / 1000));
    return KFolderWait;
  }
};

// The program's steps on the console: the session with its log lines on standard
// output, the findings and refusals on standard error.
class TZConsoleSession {
 public:
  // LookOnly: nothing may be written (a dry run).
  TZConsoleSession(const TZGameOptions& Options, const TZGameVersion& Version,
                   bool LookOnly = false)
      : FSession(FSteps, FSink, FDirect,
                 {.WorkingDir = Options.Data, .GameVersion = Version, .LookOnly = LookOnly}) {}

  // The start-up check. The Steam lookup is the default of --game only: with --game a
  // missing Steam is no failure.
  // ByRecord: what the command does without the data folder, where the game folder has
  // the record of the installed translation (a removal, the status); empty: it needs
  // the data folder.
  bool Start(const TZGameOptions& Options, const QString& ByRecord = QString()) {
    const TZStartResult Started = FSession.Start(QDir::toNativeSeparators(Options.Game));
    if (Started.Busy)
      PrintErr(BusyRefusal(FSession.GameDir()));
    else if (!Started.Failure.isEmpty())
      PrintErr(Started.Failure);
    if (!ByRecord.isEmpty() && Started.Failure.isEmpty() && FSession.Record() &&
        (Started.Error == ZDRPError::ListNotFound || Started.Error == ZDRPError::ListDamaged)) {
      PrintErr(QStringLiteral("Données de la traduction introuvables ou illisibles : %1 d'après "
                              "la fiche de la traduction installée dans « %2 » (version %3).")
                   .arg(ByRecord, FSession.GameDir(), FSession.Record()->Identity.Label()));
      return true;
    }
    if (Started.Error != 0)
      PrintDialog(RequirementsErrorText(Started.Error, Started.Filename, Started.Searched));
    return Started.Ok();
  }

  TZSetupSession& Session() { return FSession; }

 private:
  TZQuietSteps FSteps;
  TZConsoleSink FSink;
  TZDirectExecutor FDirect;
  TZSetupSession FSession;
};

int RunWalk(QStringList Args, bool Install) {
  TZGameOptions Options;
  // --dry-run: the checks and the list of what would change, nothing written.
  const bool DryRun = Args.removeAll(QStringLiteral("--dry-run")) > 0;
  if (!ParseOptions(Args, Options))
    return UsageError(Synopsis(Install ? "install [--dry-run]" : "uninstall [--dry-run]"));
  TZGameVersion Version;
  if (!GameVersionOf(Options, Version)) return KExitFailed;
  TZConsoleSession Console(Options, Version, DryRun);
  // Ctrl+C, SIGTERM or a closed console from here on stop the walk, which undoes
  // itself; the start's own recovery of an interrupted walk is never cut.
  TZStopRequestScope StopRequests(Console.Session().StopFlag());
  if (!Console.Start(Options, Install ? QString() : QStringLiteral("désinstallation")))
    return KExitFailed;
  TZSetupSession& Session = Console.Session();
  const QString& Game = Session.GameDir();
  switch (Install ? Session.Install(DryRun) : Session.Uninstall(DryRun)) {
    case TZOutcome::Success:
      if (!DryRun && Session.LastWalkEnd() == TZWalkEnd::Done) PrintOut(Session.DoneText(Install));
      return KExitOk;
    case TZOutcome::Errors:
      // What the walk left: the game folder as before, or brought back at the next start.
      if (const QString State = Session.LastWalkText(Install); !State.isEmpty()) PrintErr(State);
      return KExitFailed;
    case TZOutcome::RemovedExceptKept:
      PrintDialog(Session.LastWalkText(Install));
      return KExitFailed;
    case TZOutcome::Stopped:
      PrintErr(WalkEndText(Install, TZWalkEnd::Stopped));
      return StopRequests.ExitStatus() != 0 ? StopRequests.ExitStatus() : KExitFailed;
    case TZOutcome::CorruptSources: PrintDialog(CorruptedDataMessage()); return KExitFailed;
    case TZOutcome::DamagedRecord:
      PrintErr(RecordDamagedText(Game, Session.Record()->Identity.Label()));
      return KExitFailed;
    case TZOutcome::NotValid:
      PrintErr(QStringLiteral("Le dossier « %1 » ne contient pas Duskreach 1.0 : %2 impossible.")
                   .arg(Game, Install ? QStringLiteral("installation")
                                      : QStringLiteral("désinstallation")));
      return KExitFailed;
    case TZOutcome::AlreadyInstalled:
      PrintErr(QStringLiteral("La traduction est déjà installée dans « %1 » : rien à installer.")
                   .arg(Game));
      return KExitFailed;
    case TZOutcome::NotInstalled:
      PrintErr(QStringLiteral("La traduction n'est pas installée dans « %1 » : rien à "
                              "désinstaller.")
                   .arg(Game));
      // Files in neither state are what keeps the folder from being clean.
      for (const QString& Line : Session.InstalledState().Files) PrintErr(Line);
      return KExitFailed;
    case TZOutcome::Busy: PrintErr(BusyRefusal(Game)); return KExitFailed;
    case TZOutcome::RecoveryPending: return KExitFailed;  // its lines said why
  }
  return KExitFailed;
}

// sha1sum's form: a name holding a backslash or a line feed is escaped and the
// line starts with a backslash.
QString HashLine(const QString& Digest, const QString& Name) {
  if (!Name.contains(u'\\') && !Name.contains(u'\n')) return Digest + QStringLiteral("  ") + Name;
  QString Escaped = Name;
  Escaped.replace(u'\\', QStringLiteral("\\\\")).replace(u'\n', QStringLiteral("\\n"));
  return u'\\' + Digest + QStringLiteral("  ") + Escaped;
}

}  // namespace

int CmdHash(const QStringList& Args) {
  if (Args.isEmpty()) return UsageError(QStringLiteral("hash FICHIER..."));
  int Status = KExitOk;
  TZSHA1 Hasher;
  for (const QString& File : Args) {
    try {
      PrintOut(HashLine(Hasher.HashFile(File), File));
    } catch (const EZFileError& Error) {
      PrintErr(Error.Message());
      Status = KExitFailed;
    }
  }
  return Status;
}

int CmdStatus(const QStringList& Args) {
  TZGameOptions Options;
  if (!ParseOptions(Args, Options)) return UsageError(Synopsis("status"));
  TZGameVersion Version;
  if (!GameVersionOf(Options, Version)) return KExitFailed;
  TZConsoleSession Console(Options, Version);
  if (!Console.Start(Options, QStringLiteral("état"))) return KExitFailed;
  const TZSetupSession& Session = Console.Session();
  PrintOut(QStringLiteral("Dossier du jeu : ") + Session.GameDir());
  // Found through Steam where the game is in more than one Steam: the others too.
  if (Options.Game.isEmpty())
    for (const int Other : Session.SteamGame().AlsoWithGame)
      PrintOut(QStringLiteral("Autre dossier du jeu : ") +
               SteamGameDirText(Session.SteamGame(), Other));
  PrintOut(QStringLiteral("Version 1.0 : ") + YesNo(Session.GameValid()));
  const std::optional<TZWalkRecord>& Record = Session.Record();
  // The installed translation's files: the archive's when it is the same version,
  // else the record's.
  const bool ByRecord = Record && (!Session.HasArchive() || Session.OtherVersionInstalled());
  const TZTranslationFindings& Found =
      ByRecord ? Session.RecordedTranslation() : Session.Translation();
  PrintOut(QStringLiteral("Traduction installée : ") + InstalledText(Found, Session));
  if (Session.GameValid()) {
    PrintOut(QStringLiteral("Fichiers de la traduction : %1 en place, %2 d'origine, %3 ni l'un "
                            "ni l'autre (%4 en tout)")
                 .arg(Found.Translated)
                 .arg(Found.Original)
                 .arg(Found.Changed)
                 .arg(Found.Total()));
    const TZInstalledState State = Session.InstalledState();
    for (const QString& Line : State.Files) PrintOut(Line);
    for (const QString& Line : ReplacedFileLines(Found)) PrintOut(Line);
    PrintOut(State.Text);
  }
  return Session.GameValid() ? KExitOk : KExitFailed;
}

int CmdInstall(const QStringList& Args) { return RunWalk(Args, true); }

int CmdUninstall(const QStringList& Args) { return RunWalk(Args, false); }
