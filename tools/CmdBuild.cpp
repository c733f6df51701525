// zelt-pack build [--version VERSION] ORIGINAL TRANSLATED OUT: the translation's data folder made
// from two game folders (tools/ZDataBuilder.h). Progress on standard error, the summary on standard
// output; every refusal on standard error, with its file.
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

#include "patcher/game/ZWalkRecord.h"
#include "tools/ZDataBuilder.h"
#include "tools/ZeltPack.h"

namespace {

// Kio are rounded up, so a single byte reads "1 Kio" rather than 0, and 1536 bytes give (1536 +
// 1023) / 1024 = 2. From 1 Mio on, one decimal is kept in French notation: 1572864 bytes read "1,5
// Mio".
QString SizeText(qint64 Bytes) {
  if (Bytes < 1024 * 1024)
    return QStringLiteral("%1 Kio").arg(QLocale(QLocale::French).toString((Bytes + 1023) / 1024));
  return QStringLiteral("%1 Mio").arg(
      QLocale(QLocale::French).toString(double(Bytes) / (1024 * 1024), 'f', 1));
}

// The switch has no default, so a compiler that warns about unhandled enumerators can point out a
// new phase. A value outside the four yields an empty name.
QString PhaseName(TZBuildPhase Phase) {
  switch (Phase) {
    case TZBuildPhase::Compare: return QStringLiteral("Comparaison des deux dossiers");
    case TZBuildPhase::Write: return QStringLiteral("Écriture des données");
    case TZBuildPhase::Install: return QStringLiteral("Installation d'essai");
    case TZBuildPhase::Uninstall: return QStringLiteral("Désinstallation d'essai");
  }
  return {};
}

// The counts mean something different by phase: entries while comparing, files while writing, list
// entries in both trial walks.
QString ProgressText(const TZBuildProgress& P) {
  QString Text = QStringLiteral("%1 : %2/%3 %4")
                     .arg(PhaseName(P.Phase))
                     .arg(P.Files)
                     .arg(P.FilesTotal)
                     .arg(P.Phase == TZBuildPhase::Compare ? QStringLiteral("entrées")
                          : P.Phase == TZBuildPhase::Write ? QStringLiteral("fichiers")
                                                           : QStringLiteral("entrées de liste"));
  // A phase that gives no byte total shows its counts alone, without "0 Kio sur 0 Kio".
  if (P.BytesTotal > 0)
    Text += QStringLiteral(", %1 sur %2").arg(SizeText(P.Bytes), SizeText(P.BytesTotal));
  return Text;
}

// One line a second at most, and the last line of each phase.
class TZProgressPrinter {
 public:
  // QElapsedTimer has no valid elapsed() before start(), and the first report may already ask for
  // it.
  TZProgressPrinter() { FClock.start(); }
  void operator()(const TZBuildProgress& P) {
    const bool Ended = P.Files == P.FilesTotal && P.Bytes == P.BytesTotal;
    // A new phase prints at once. Within a phase the wait counts from the last printed line:
    // unfinished reports at 0.4 s, 1.2 s and 1.9 s print only the second. FPhase begins as
    // Compare, so the very first comparison report waits too, unless it is already complete.
    if (P.Phase == FPhase && !Ended && FClock.elapsed() < 1000) return;
    // Full counts that arrive again in the same phase are not printed a second time.
    if (P.Phase == FPhase && Ended && FEnded) return;
    FPhase = P.Phase;
    FEnded = Ended;
    FClock.restart();
    PrintErr(ProgressText(P));
  }

 private:
  QElapsedTimer FClock;
  TZBuildPhase FPhase = TZBuildPhase::Compare;
  bool FEnded = false;
};

}  // namespace

int CmdBuild(const QStringList& Given) {
  const QString Synopsis = QStringLiteral("build [--version VERSION] ORIGINAL TRANSLATED OUT");
  QStringList Args = Given;
  QString Version;
  // The option is recognised only in front of the folders; anywhere later it counts as a folder
  // name and fails the checks below.
  if (!Args.isEmpty() && Args.first() == u"--version") {
    if (Args.size() < 2) return UsageError(Synopsis);
    Version = Args[1];
    Args.remove(0, 2);
    if (!IsVersionLabel(Version)) {
      PrintErr(QStringLiteral("L'étiquette de version « %1 » ne convient pas : de 1 à %2 "
                              "caractères, sans caractère de contrôle ni espace au début ou à "
                              "la fin (par exemple 1.1 ou 1.2.0-beta1).")
                   .arg(Version)
                   .arg(KVersionLabelLimit));
      return KExitUsage;
    }
  }
  if (Args.size() != 3) return UsageError(Synopsis);
  // A leading dash is taken for a misplaced or misspelt option. A folder with such a name can
  // still be given as ./-name.
  for (const QString& Arg : Args)
    if (Arg.isEmpty() || Arg.startsWith(u'-')) return UsageError(Synopsis);
  TZDataBuilder Builder(Args[0], Args[1], Args[2], Version);
  TZProgressPrinter Printer;
  // The lambda refers to Printer, whose clock and last phase must persist between reports, so
  // Printer has to live until Build() returns.
  Builder.OnProgress() = [&Printer](const TZBuildProgress& P) { Printer(P); };
  const QString Out = QDir::toNativeSeparators(QFileInfo(Args[2]).absoluteFilePath());
  if (!Builder.Build()) {
    for (const TZRefusal& Refusal : Builder.Refusals()) PrintErr(Refusal.Text());
    PrintErr(QStringLiteral("Rien n'a été écrit dans « %1 » : %2 problème(s) ci-dessus.")
                 .arg(Out)
                 .arg(Builder.Refusals().size()));
    return KExitFailed;
  }
  const TZBuildSummary& S = Builder.Summary();
  PrintOut(QStringLiteral("Données de la traduction écrites dans « %1 » :").arg(Out));
  PrintOut(
      QStringLiteral("  fichiers ajoutés : %1 (%2)").arg(S.FilesAdded).arg(SizeText(S.BytesAdded)));
  PrintOut(QStringLiteral("  fichiers remplacés : %1 (%2)%3")
               .arg(S.Replaced.size())
               .arg(SizeText(S.BytesReplaced))
               .arg(S.Replaced.empty()
                        ? QString()
                        : QStringLiteral(", livrés entiers ; l'installation garde "
                                         "ceux du jeu, la désinstallation les rend")));
  // Both values go into one arg() call, so a "%2" inside a path is not taken for a place marker.
  for (const TZReplacedFile& File : S.Replaced)
    PrintOut(QStringLiteral("    « %1 » : %2").arg(File.Path, File.Why));
  PrintOut(QStringLiteral("  fichiers corrigés : %1 (%2 lignes modifiées)")
               .arg(S.FilesPatched)
               .arg(S.LinesChanged));
  PrintOut(QStringLiteral("  fichiers inchangés : %1").arg(S.FilesUnchanged));
  PrintOut(QStringLiteral("  listes : zelt_install et zelt_uninstall (sources .ini à côté)"));
  PrintOut(QStringLiteral("  manifeste du jeu : game-version.sha1 (pour -DZELT_GAME_MANIFEST)"));
  // Version is empty here only when --version was not given or its label was empty.
  PrintOut(Version.isEmpty()
               ? QStringLiteral("  version : aucune étiquette (--version), la traduction sera "
                                "nommée par l'empreinte de sa liste")
               : QStringLiteral("  version : %1 (zelt_version)").arg(Version));
  PrintOut(
      QStringLiteral("Essai réussi : installée, la traduction donne TRANSLATED octet pour "
                     "octet ; désinstallée, ORIGINAL."));
  return KExitOk;
}
