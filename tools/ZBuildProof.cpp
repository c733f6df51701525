#include "tools/ZBuildProof.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <functional>

#include "patcher/game/ZSetupSession.h"
#include "patcher/game/ZWalkText.h"
#include "patcher/report/ZReport.h"
#include "tools/ZTreeWalk.h"
#include "util/ZCodePage.h"

namespace {

// Compare recognises the installation by this text, so Run must pass this constant: another
// wording would make the record of created folders count as a leftover.
const QString KInstallStep = QStringLiteral("l'installation d'essai");

QString Backslashed(QString Path) { return Path.replace(u'/', u'\\'); }

// Error lines of the walks, each with the list entry whose operation raised it (the
// lines of a line-number error do not name the file themselves). The report writes a
// heading line ending with ":" before each message: the two make one failure.
class TZProofSink final : public TZReportSink {
 public:
  explicit TZProofSink(std::vector<TZProofFailure>& Failures) : FFailures(Failures) {
    const QString Given = WalkText(TZWalkText::KeptFileGivenBack);
    FGivenBack[0] = Given.section(QStringLiteral("%1"), 0, 0);
    FGivenBack[1] = Given.section(QStringLiteral("%1"), 1);
  }
  void WriteInfo(const QString& Line) override {
    // A game file given back from the hidden folder: no text patcher operation tells
    // the end of that entry, its line does.
    if (OnGivenBack && Line.startsWith(FGivenBack[0]) && Line.endsWith(FGivenBack[1]))
      OnGivenBack();
  }
  void WriteError(const QString& Line) override {
    if (Line.endsWith(u':')) {
      FHeading = Line + u' ';
      return;
    }
    FFailures.push_back({Current, Step + QStringLiteral(" : ") + FHeading + Line});
    FHeading.clear();
  }
  void Refresh() override {}
  QString Step;
  QString Current;
  std::function<void()> OnGivenBack;

 private:
  std::vector<TZProofFailure>& FFailures;
  QString FHeading;
  QString FGivenBack[2];  // the line's text before and after the file's name
};

// Runs After once the handler already set (if any) has run.
template <typename TEvent, typename TAfter>
void ThenRun(TEvent& Event, TAfter After) {
  // Before takes a copy of the handler before Event is overwritten. It has to run first: if it
  // writes an error line, the sink must still hold the entry that failed, and After may already
  // move on to the next one. The arguments are passed as named values, so both handlers see the
  // same ones.
  Event = [Before = Event, After](auto... Args) {
    if (Before) Before(Args...);
    After(Args...);
  };
}

class TZProof final : public TZSessionEvents {
 public:
  TZProof(const TZProofInput& Input, std::vector<TZProofFailure>& Failures,
          const TZProofProgressEvent& OnProgress)
      : FIn(Input),
        FFailures(Failures),
        FOnProgress(OnProgress),
        FSink(Failures),
        FSession(*this, FSink, FDirect, {QDir::toNativeSeparators(Input.Data), Input.GameVersion}) {
    // Comes last, in the constructor's body, because it hooks into the patcher that FSession owns.
    FollowTheWalk();
  }

  void CheckStep(TZCheckStep) override {}
  void WalkStarting(bool) override {}

  bool Run() {
    if (!MakeScratch()) return false;
    // The program's start-up on the scratch game, given as the game folder.
    const TZStartResult Started = FSession.Start(QDir::toNativeSeparators(FIn.Scratch));
    if (!Started.Ok()) {
      Fail(QStringLiteral("le programme refuse ses données : ") +
           (Started.Failure.isEmpty() ? RequirementsErrorText(Started.Error, Started.Filename)
                                      : Started.Failure));
      return false;
    }
    if (!FSession.GameValid())
      Fail(QStringLiteral("le jeu d'essai n'est pas reconnu comme Duskreach 1.0"));
    else if (FSession.Translation().State != TZTranslationState::NotInstalled)
      Fail(
          QStringLiteral("dans le jeu d'origine, le programme croit la traduction déjà installée"));
    if (!FFailures.empty() || !Walk(true) ||
        !Compare(FIn.Translated, FIn.Kept + FIn.Added, FIn.TranslatedFolders, KInstallStep,
                 QStringLiteral("la traduction")))
      return false;
    // What the program finds at its next start.
    FSession.ChangeGameDir(FSession.GameDir());
    if (!FSession.GameValid())
      Fail(
          QStringLiteral("après l'installation, le jeu n'est plus reconnu comme Duskreach 1.0 : "
                         "la désinstallation serait refusée"));
    else if (!FSession.GamePatched())
      Fail(
          QStringLiteral("après l'installation, le programme ne voit pas la traduction installée"));
    if (!FFailures.empty() || !Walk(false) ||
        !Compare(FIn.Original, FIn.Kept, FIn.OriginalFolders,
                 QStringLiteral("la désinstallation d'essai"), QStringLiteral("l'original")))
      return false;
    FSession.ChangeGameDir(FSession.GameDir());
    if (FSession.Translation().State != TZTranslationState::NotInstalled)
      Fail(QStringLiteral("après la désinstallation, le programme croit la traduction installée"));
    return FFailures.empty();
  }

 private:
  void Fail(const QString& Reason, const QString& Path = QString()) {
    FFailures.push_back({Path, Reason});
  }

  bool MakeScratch() {
    // The empty first element stands for the scratch folder itself, so it is created even when the
    // original game has no folders. Folders come before files because QFile::copy does not create
    // them.
    for (const QString& Folder : QStringList(QString()) + FIn.OriginalFolders) {
      if (!QDir().mkpath(FIn.Scratch + u'/' + Folder)) {
        Fail(QStringLiteral("impossible de créer le dossier du jeu d'essai « %1 »")
                 .arg(QDir::toNativeSeparators(FIn.Scratch + u'/' + Folder)));
        return false;
      }
    }
    // QFile::copy refuses to overwrite, so a path listed twice in Kept would fail here.
    for (const QString& File : FIn.Kept) {
      if (!QFile::copy(FIn.Original + u'/' + File, FIn.Scratch + u'/' + File)) {
        Fail(QStringLiteral("impossible de copier ce fichier dans le jeu d'essai"),
             Backslashed(File));
        return false;
      }
    }
    return true;
  }

  // The walk takes the entries one after the other, each ending with its completion or
  // a critical error: the entry under way is the one after those ended.
  void FollowTheWalk() {
    TZTextPatcher& Text = FSession.Patcher().TextPatcher();
    const auto Ended = [this](auto...) {
      ++FDone;
      NextEntry();
      if (FOnProgress) FOnProgress(FInstalling ? 0 : 1, FDone, FEntries->size());
    };
    const auto Failed = [Ended](TZTextPatcher*, TZTextPatcherError Code, auto...) {
      if (TZTextPatcher::IsCriticalError(Code)) Ended();
    };
    FSink.OnGivenBack = Ended;
    ThenRun(Text.OnCopyFileComplete(), Ended);
    ThenRun(Text.OnPatchFileComplete(), Ended);
    ThenRun(Text.OnDeleteFileComplete(), Ended);
    ThenRun(Text.OnCopyFileError(), Failed);
    ThenRun(Text.OnPatchFileError(), Failed);
    ThenRun(Text.OnDeleteFileError(), Failed);
  }

  void NextEntry() {
    // After the last entry FDone equals the size of the list, and the name becomes empty instead
    // of being read past the end.
    FSink.Current =
        FDone < FEntries->size() ? FromAnsi((*FEntries)[FDone].FFile.Bytes()) : QString();
  }

  // The installation or the removal as the program runs it, from its source check on.
  bool Walk(bool Install) {
    const std::size_t Before = FFailures.size();
    FInstalling = Install;
    // A removal goes by the record of the installation (the game files it gives back
    // first), as the program's does.
    FEntries = Install             ? &FSession.Patcher().InstFile()
               : FSession.Record() ? &FSession.Record()->Entries
                                   : &FSession.Patcher().UnstFile();
    FDone = 0;
    FSink.Step = Install ? QStringLiteral("installation d'essai")
                         : QStringLiteral("désinstallation d'essai");
    NextEntry();
    if (FOnProgress) FOnProgress(Install ? 0 : 1, 0, FEntries->size());
    const TZOutcome Outcome = Install ? FSession.Install() : FSession.Uninstall();
    FSink.Current.clear();
    switch (Outcome) {
      case TZOutcome::Success: break;
      case TZOutcome::Errors: break;  // the error lines are the failures
      case TZOutcome::CorruptSources:
        Fail(FSink.Step + QStringLiteral(" : la vérification des fichiers de données (SHA-1 "
                                         "des listes) échoue"));
        break;
      default: Fail(FSink.Step + QStringLiteral(" : le programme la refuse"));
    }
    return FFailures.size() == Before && Outcome == TZOutcome::Success;
  }

  // The scratch game holds exactly Files (as in Reference) and Folders.
  bool Compare(const QString& Reference, const QStringList& Files, const QStringList& Folders,
               const QString& Step, const QString& Side) {
    std::vector<TZTreeEntry> Entries;
    QString Error;
    if (!ListTree(FIn.Scratch, Entries, &Error)) {
      Fail(Error);
      return false;
    }
    const QSet<QString> WantedFiles(Files.begin(), Files.end());
    const QSet<QString> WantedFolders(Folders.begin(), Folders.end());
    QSet<QString> Seen;
    // An installation keeps the record of what it installed (and the list of the
    // folders it made) in the program's hidden folder, for the removal; nothing else of
    // it may stay.
    const QString Hidden = QString::fromUtf16(KWalkFolderName);
    const auto Kept = [&](const QString& Path) {
      return Path == Hidden ||
             (Path.startsWith(Hidden + u'/') && IsInstalledStateName(Path.mid(Hidden.size() + 1)));
    };
    for (const TZTreeEntry& Entry : Entries) {
      if (Step == KInstallStep && Kept(Entry.Path)) continue;
      Seen.insert(Entry.Path);
      const bool Wanted = Entry.Kind == TZEntryKind::File     ? WantedFiles.contains(Entry.Path)
                          : Entry.Kind == TZEntryKind::Folder ? WantedFolders.contains(Entry.Path)
                                                              : false;
      if (!Wanted) {
        Fail(QStringLiteral("%1 laisse ce fichier ou dossier, que %2 n'a pas").arg(Step, Side),
             Backslashed(Entry.Path));
        continue;
      }
      if (Entry.Kind != TZEntryKind::File) continue;
      bool Same = false;
      if (!SameContent(FIn.Scratch + u'/' + Entry.Path, Reference + u'/' + Entry.Path, Same, {},
                       &Error))
        Fail(Error, Backslashed(Entry.Path));
      else if (!Same)
        Fail(QStringLiteral("après %1, ce fichier diffère de %2").arg(Step, Side),
             Backslashed(Entry.Path));
    }
    for (const QString& Path : Files + Folders)
      if (!Seen.contains(Path))
        Fail(QStringLiteral("après %1, ce fichier ou dossier de %2 manque").arg(Step, Side),
             Backslashed(Path));
    return FFailures.empty();
  }

  const TZProofInput& FIn;
  std::vector<TZProofFailure>& FFailures;
  const TZProofProgressEvent& FOnProgress;
  TZProofSink FSink;
  // FSession receives references to FSink and FDirect in its constructor. Members are built in the
  // order of declaration and destroyed in reverse, so these two must stay declared before it.
  TZDirectExecutor FDirect;
  TZSetupSession FSession;
  // Points at the session's own list for the current walk, and stays null until Walk sets it. The
  // handlers of FollowTheWalk read it, so no walk may start without going through Walk.
  const TZTPFileHeaderArr* FEntries = nullptr;
  qint64 FDone = 0;
  bool FInstalling = true;
};

}  // namespace

bool ProveData(const TZProofInput& Input, std::vector<TZProofFailure>& Failures,
               const TZProofProgressEvent& OnProgress) {
  return TZProof(Input, Failures, OnProgress).Run();
}
