#include "tools/ZBuildProof.h"

#include <QDir>
#include <QFile>
#include <QSet>

#include "platform/ZFileSystem.h"
#include "report/ZReport.h"
#include "tools/ZTreeWalk.h"
#include "util/ZCodePage.h"

namespace {

QString Backslashed(QString Path) { return Path.replace(u'/', u'\\'); }

// Error lines of the walk, each with the list entry whose operation raised it (the
// lines of a line-number error do not name the file themselves). The report writes a
// heading line ending with ":" before each message: the two make one failure.
class TZProofSink final : public TZReportSink {
 public:
  TZProofSink(std::vector<TZProofFailure>& Failures, QString Step)
      : FFailures(Failures), FStep(std::move(Step)) {}
  void WriteInfo(const QString&) override {}
  void WriteError(const QString& Line) override {
    if (Line.endsWith(u':')) {
      FHeading = Line + u' ';
      return;
    }
    FFailures.push_back({Current, FStep + QStringLiteral(" : ") + FHeading + Line});
    FHeading.clear();
  }
  void Refresh() override {}
  QString Current;

 private:
  std::vector<TZProofFailure>& FFailures;
  QString FStep;
  QString FHeading;
};

// Runs After once the handler already set (if any) has run.
template <typename TEvent, typename TAfter>
void ThenRun(TEvent& Event, TAfter After) {
  Event = [Before = Event, After](auto... Args) {
    if (Before) Before(Args...);
    After(Args...);
  };
}

class TZProof {
 public:
  TZProof(const TZProofInput& Input, std::vector<TZProofFailure>& Failures,
          const TZProofProgressEvent& OnProgress)
      : FIn(Input), FFailures(Failures), FOnProgress(OnProgress) {}

  bool Run() {
    if (!MakeScratch()) return false;
    TZDRPatcher Patcher(FIn.Data, FIn.GameVersion);
    if (!StartUp(Patcher)) return false;
    const QStringList Installed = FIn.Kept + FIn.Added;
    if (!Walk(Patcher, true) ||
        !Compare(FIn.Translated, Installed, FIn.TranslatedFolders,
                 QStringLiteral("l'installation d'essai"), QStringLiteral("la traduction")))
      return false;
    if (!Patcher.IsDRPatched())
      Fail(
          QStringLiteral("après l'installation, le programme ne voit pas la traduction installée"));
    if (!Patcher.IsDRValidDir(Patcher.DuskreachDir()))
      Fail(
          QStringLiteral("après l'installation, le jeu n'est plus reconnu comme Duskreach 1.0 : la "
                         "désinstallation serait refusée"));
    if (!Patcher.CheckUninstall())
      Fail(QStringLiteral("la vérification des fichiers de désinstallation échoue"));
    if (!FFailures.empty()) return false;
    if (!Walk(Patcher, false) ||
        !Compare(FIn.Original, FIn.Kept, FIn.OriginalFolders,
                 QStringLiteral("la désinstallation d'essai"), QStringLiteral("l'original")))
      return false;
    if (Patcher.IsDRPatched())
      Fail(QStringLiteral("après la désinstallation, le programme croit la traduction installée"));
    return FFailures.empty();
  }

 private:
  void Fail(const QString& Reason, const QString& Path = QString()) {
    FFailures.push_back({Path, Reason});
  }

  bool MakeScratch() {
    for (const QString& Folder : QStringList(QString()) + FIn.OriginalFolders) {
      if (!QDir().mkpath(FIn.Scratch + u'/' + Folder)) {
        Fail(QStringLiteral("impossible de créer le dossier du jeu d'essai « %1 »")
                 .arg(QDir::toNativeSeparators(FIn.Scratch + u'/' + Folder)));
        return false;
      }
    }
    for (const QString& File : FIn.Kept) {
      if (!QFile::copy(FIn.Original + u'/' + File, FIn.Scratch + u'/' + File)) {
        Fail(QStringLiteral("impossible de copier ce fichier dans le jeu d'essai"),
             Backslashed(File));
        return false;
      }
    }
    return true;
  }

  // The program's start-up and the checks before an installation. Steam may be
  // missing here: the game folder is given.
  bool StartUp(TZDRPatcher& Patcher) {
    TZDRPatcherError Code = 0;
    QString File;
    Patcher.OnCheckRequirementsError() = [&](TZDRPatcher*, TZDRPatcherError E, const QString& F) {
      Code = E;
      File = F;
    };
    if (!Patcher.CheckRequirements() && Code != 1002) {
      Fail(QStringLiteral("le programme refuse ses listes : ") +
           FillTemplate(DRPatcherErrorMessage(Code), {FileNameOf(File)}));
      return false;
    }
    Patcher.OnCheckRequirementsError() = nullptr;
    Patcher.SetDRDir(QDir::toNativeSeparators(FIn.Scratch));
    if (!Patcher.IsDRValidDir(Patcher.DuskreachDir()))
      Fail(QStringLiteral("le jeu d'essai n'est pas reconnu comme Duskreach 1.0"));
    else if (Patcher.IsDRPatched())
      Fail(
          QStringLiteral("dans le jeu d'origine, le programme croit la traduction déjà installée"));
    else if (!Patcher.CheckInstall())
      Fail(QStringLiteral("la vérification des fichiers d'installation (SHA-1 des listes) échoue"));
    return FFailures.empty();
  }

  bool Walk(TZDRPatcher& Patcher, bool Install) {
    const std::size_t Before = FFailures.size();
    TZProofSink Sink(FFailures, Install ? QStringLiteral("installation d'essai")
                                        : QStringLiteral("désinstallation d'essai"));
    TZReport Report(Sink);
    TZTextPatcher& Text = Patcher.TextPatcher();
    Report.Attach(Text);
    // The walk takes the entries one after the other, each ending with its completion
    // or a critical error: the entry under way is the one after those ended.
    const TZTPFileHeaderArr& Entries = Install ? Patcher.InstFile() : Patcher.UnstFile();
    const qint64 Total = Entries.size();
    qint64 Done = 0;
    const int Phase = Install ? 0 : 1;
    const auto Next = [&] {
      Sink.Current = Done < Total ? FromAnsi(Entries[Done].FFile.Bytes()) : QString();
    };
    const auto Ended = [&](auto...) {
      ++Done;
      Next();
      if (FOnProgress) FOnProgress(Phase, Done, Total);
    };
    const auto Failed = [&](TZTextPatcher*, TZTextPatcherError Code, auto...) {
      if (TZTextPatcher::IsCriticalError(Code)) Ended();
    };
    ThenRun(Text.OnCopyFileComplete(), Ended);
    ThenRun(Text.OnPatchFileComplete(), Ended);
    ThenRun(Text.OnDeleteFileComplete(), Ended);
    ThenRun(Text.OnCopyFileError(), Failed);
    ThenRun(Text.OnPatchFileError(), Failed);
    ThenRun(Text.OnDeleteFileError(), Failed);
    Next();
    if (FOnProgress) FOnProgress(Phase, 0, Total);
    bool Ran = false;
    try {
      Ran = Install ? Patcher.Patch() : Patcher.UnPatch();
    } catch (const EZFileError& Error) {
      Report.UnexpectedError(Error.Message());
      Ran = true;
    }
    if (!Ran)
      Fail(Install ? QStringLiteral("le programme refuse l'installation d'essai")
                   : QStringLiteral("le programme refuse la désinstallation d'essai"));
    return FFailures.size() == Before;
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
    for (const TZTreeEntry& Entry : Entries) {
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
};

}  // namespace

bool ProveData(const TZProofInput& Input, std::vector<TZProofFailure>& Failures,
               const TZProofProgressEvent& OnProgress) {
  return TZProof(Input, Failures, OnProgress).Run();
}
