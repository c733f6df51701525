// An installation of 256 MiB of added files (4 large, 200 small) through the real
// windows (offscreen, log window hidden, every hand-off and log line included) and
// through the engine alone, against the same work done by standard tools in the same
// run: `sha1sum` of every source (the check before the walk), `cp -r` (the walk) and
// `sync` of the copied files (the engine flushes every file it writes). Then an upgrade
// of that installation to a version 2 in which half the large files changed, in one
// walk, against a removal followed by an installation of version 2, measured in the
// same run.
//
// Usage: install [MiB]   (default 256)
#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

#include "app/UCheck.h"
#include "app/UMain.h"
#include "app/ZHandOff.h"
#include "app/ZTestAnswers.h"
#include "log/ULog.h"
#include "patcher/game/ZDRPatcher.h"
#include "patcher/game/ZGameManifest.h"
#include "ui/SZRichEdit.h"

namespace {

constexpr int KLargeFiles = 4;
constexpr int KSmallFiles = 200;

bool Run(const QString& Program, const QStringList& Args, const QString& Cwd = QString()) {
  QProcess P;
  if (!Cwd.isEmpty()) P.setWorkingDirectory(Cwd);
  P.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  P.setStandardOutputFile(QProcess::nullDevice());
  P.start(Program, Args);
  return P.waitForFinished(600000) && P.exitStatus() == QProcess::NormalExit && P.exitCode() == 0;
}

// Incompressible bytes, so that no layer can shortcut the copy.
QByteArray Noise(qint64 Size, quint32 Seed) {
  QByteArray Bytes(Size, Qt::Uninitialized);
  std::mt19937_64 Gen(Seed);
  auto* Words = reinterpret_cast<quint64*>(Bytes.data());
  for (qint64 I = 0; I < Size / 8; ++I) Words[I] = Gen();
  return Bytes;
}

struct TZPayload {
  QStringList Files;  // relative to the data folder, with backslashes
  qint64 Bytes = 0;
};

// Writes the files under Data/bench, an install list naming them and the removal list
// that deletes them. Changed: how many of the large files differ from version 1's (the
// next version of the payload, for the upgrade).
TZPayload MakePayload(const QString& Data, qint64 TotalBytes, int Changed = 0) {
  TZPayload Payload;
  QDir(Data).mkpath(QStringLiteral("bench/small"));
  const qint64 SmallSize = TotalBytes / 8 / KSmallFiles;
  const qint64 LargeSize = (TotalBytes - SmallSize * KSmallFiles) / KLargeFiles;
  const QString Head = QStringLiteral("[MAIN]\r\nFilesCount=%1\r\n").arg(KLargeFiles + KSmallFiles);
  QString Install = Head, Uninstall = Head;
  for (int I = 0; I < KLargeFiles + KSmallFiles; ++I) {
    const bool Large = I < KLargeFiles;
    const QString Rel = Large ? QStringLiteral("bench\\large%1.vpk").arg(I)
                              : QStringLiteral("bench\\small\\s%1.vtf").arg(I);
    const bool Other = Large && I >= KLargeFiles - Changed;
    const QByteArray Bytes =
        Noise(Large ? LargeSize : SmallSize, quint32(I + 1 + (Other ? 1000 : 0)));
    QFile Out(Data + u'/' + QString(Rel).replace(u'\\', u'/'));
    Out.open(QIODevice::WriteOnly);
    Out.write(Bytes);
    const QString Entry =
        QStringLiteral(
            "[FILE_%1]\r\nTag=%4\r\nFile=%2\r\nPatchFile=null\r\nFileSHA1=%3\r\n"
            "PatchFileSHA1=null\r\nFilePatchedSHA1=null\r\n")
            .arg(I)
            .arg(Rel)
            .arg(QString::fromLatin1(
                QCryptographicHash::hash(Bytes, QCryptographicHash::Sha1).toHex()));
    Install += Entry.arg(QStringLiteral("$A"));
    Uninstall += Entry.arg(QStringLiteral("$D"));
    Payload.Files << Rel;
    Payload.Bytes += Bytes.size();
  }
  for (const auto& [Name, Text] :
       {std::pair{"/bench_install.ini", Install}, std::pair{"/bench_uninstall.ini", Uninstall}}) {
    QFile List(Data + QString::fromLatin1(Name));
    List.open(QIODevice::WriteOnly);
    List.write(Text.toLatin1());
  }
  return Payload;
}

// The payload's lists converted into Data's own.
bool ConvertLists(const QString& Data) {
  const QString Pack = QStringLiteral(ZELT_PACK_PATH);
  return Run(Pack, {QStringLiteral("convert"), Data + QStringLiteral("/bench_install.ini"),
                    Data + QStringLiteral("/zelt_install")}) &&
         Run(Pack, {QStringLiteral("convert"), Data + QStringLiteral("/bench_uninstall.ini"),
                    Data + QStringLiteral("/zelt_uninstall")});
}

// Makes a fresh demo with the payload in Root; false on failure.
bool PrepareDemo(const QString& Root, qint64 Bytes, TZPayload* Payload) {
  const QString Pack = QStringLiteral(ZELT_PACK_PATH);
  if (!Run(Pack, {QStringLiteral("demo"), Root})) return false;
  const QString Data = Root + QStringLiteral("/archive/DRX");
  *Payload = MakePayload(Data, Bytes);
  // The added files go into folders that the game already has.
  QDir(Root + QStringLiteral("/sourcemods/DRX")).mkpath(QStringLiteral("bench/small"));
  return ConvertLists(Data);
}

// One walk through the game patcher alone, as the session runs it (the source checks,
// then the walk): an installation from Data (an upgrade where another version is
// recorded) or a removal (through the record). Its seconds, -1 on failure.
double EngineWalkSeconds(const QString& Data, const QString& Game, bool Install) {
  TZDRPatcher DR(Data);
  if (!DR.LoadLists()) return -1;
  DR.SetDRDir(Game);
  QElapsedTimer Clock;
  Clock.start();
  DR.ReadRecord();
  const bool Checked =
      Install ? DR.CheckInstall() && DR.CheckUninstall() : DR.RecordSourceFindings().empty();
  if (!Checked || !(Install ? DR.Patch() : DR.UnPatch()) || DR.LastWalkEnd() != TZWalkEnd::Done)
    return -1;
  return Clock.nsecsElapsed() / 1e9;
}

// The upgrade row: in Root (a demo whose game has the payload installed by the engine),
// version 2 of the payload (half the large files changed) in archive-1.1/DRX; from two
// copies of the installed game, the upgrade in one walk against a removal followed by
// an installation. Both must end with the same files.
bool UpgradeRow(const QString& Root, qint64 Bytes, double* Upgrade, double* RemoveInstall) {
  const QString Next = Root + QStringLiteral("/archive-1.1/DRX");
  MakePayload(Next, Bytes, KLargeFiles / 2);
  if (!ConvertLists(Next)) return false;
  const QString Game = Root + QStringLiteral("/sourcemods/DRX");
  const QString A = Root + QStringLiteral("/upgraded"), B = Root + QStringLiteral("/reinstalled");
  if (!Run(QStringLiteral("cp"), {QStringLiteral("-a"), Game, A}) ||
      !Run(QStringLiteral("cp"), {QStringLiteral("-a"), Game, B}))
    return false;
  Run(QStringLiteral("sync"), {});
  *Upgrade = EngineWalkSeconds(Next, A, true);
  const double Removal = EngineWalkSeconds(Next, B, false);
  const double Installation = EngineWalkSeconds(Next, B, true);
  *RemoveInstall = Removal < 0 || Installation < 0 ? -1 : Removal + Installation;
  return *Upgrade >= 0 && *RemoveInstall >= 0 &&
         Run(QStringLiteral("diff"), {QStringLiteral("-r"), A, B});
}

// The same installation through the game patcher alone: no windows, no hand-offs,
// no log lines (the engine's share of the time).
double EngineOnlySeconds(const QString& Root) {
  QDir::setCurrent(Root + QStringLiteral("/archive"));
  qputenv("HOME", (Root + QStringLiteral("/home")).toLocal8Bit());
  TZDRPatcher DR;
  if (!DR.CheckRequirements()) return -1;
  QElapsedTimer Clock;
  Clock.start();
  if (!DR.CheckInstall() || !DR.Patch()) return -1;
  return Clock.nsecsElapsed() / 1e9;
}

// sha1sum of every source, cp -r of the files, then sync of every copy: what the
// engine does (check, copy, flush), done by the standard tools.
double StandardToolsSeconds(const QString& Data, const TZPayload& Payload, const QString& Target) {
  QStringList Sources, Copies;
  for (const QString& Rel : Payload.Files) {
    Sources << QString(Rel).replace(u'\\', u'/');
    Copies << Target + Sources.last().mid(int(std::strlen("bench")));
  }
  QElapsedTimer Clock;
  Clock.start();
  const bool Ok =
      Run(QStringLiteral("sha1sum"), Sources, Data) &&
      Run(QStringLiteral("cp"), {QStringLiteral("-r"), Data + QStringLiteral("/bench"), Target}) &&
      Run(QStringLiteral("sync"), Copies);
  return Ok ? Clock.nsecsElapsed() / 1e9 : -1;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication App(argc, argv);
  const qint64 MiB = argc > 1 ? std::atoll(argv[1]) : 256;
  QTemporaryDir Tmp, EngineTmp;
  TZPayload Payload;
  if (!PrepareDemo(Tmp.path(), MiB * 1024 * 1024, &Payload)) return 1;
  const QString Archive = Tmp.path() + QStringLiteral("/archive");
  const QString Data = Archive + QStringLiteral("/DRX");
  const QString Game = Tmp.path() + QStringLiteral("/sourcemods/DRX");

  // cp -r, once to warm the page cache for both, then timed.
  const QString CpTarget = Tmp.path() + QStringLiteral("/cp");
  Run(QStringLiteral("cp"), {QStringLiteral("-r"), Data + QStringLiteral("/bench"), CpTarget});
  QDir(CpTarget).removeRecursively();
  QElapsedTimer Clock;
  Clock.start();
  if (!Run(QStringLiteral("cp"), {QStringLiteral("-r"), Data + QStringLiteral("/bench"), CpTarget}))
    return 1;
  const double CpSeconds = Clock.nsecsElapsed() / 1e9;
  const double ToolsSeconds =
      StandardToolsSeconds(Data, Payload, Tmp.path() + QStringLiteral("/tools"));
  if (ToolsSeconds < 0) return 1;

  // The real windows, as the program entry makes them.
  QDir::setCurrent(Archive);
  qputenv("HOME", (Tmp.path() + QStringLiteral("/home")).toLocal8Bit());
  TZTestAnswers& Dialogs = TZTestAnswers::Install({QStringLiteral("OK")});
  // The demo game's version, whatever manifest the build compiled in.
  TZSessionOptions Options;
  QString ManifestError;
  if (!ReadGameManifest(Tmp.path() + QStringLiteral("/archive/DRX/game-version.sha1"),
                        Options.GameVersion, ManifestError)) {
    std::fprintf(stderr, "%s\n", qPrintable(ManifestError));
    return 1;
  }
  FormMain = new TFormMain(std::move(Options));
  FormMain->OnTerminate() = [] {};
  FormCheck = new TFormCheck(FormMain);
  FormLog = new TFormLog(FormMain);
  FormMain->show();
  if (!FormMain->InstallButton()->isEnabled()) {
    std::fprintf(stderr, "the demo game is not ready for an installation\n");
    return 1;
  }
  const quint64 HandOffsBefore = UIHandOff().Served();
  const quint64 WaitsBefore = UIHandOff().Waited();
  Clock.restart();
  FormMain->InstallButton()->click();
  const double InstallSeconds = Clock.nsecsElapsed() / 1e9;
  const quint64 HandOffs = UIHandOff().Served() - HandOffsBefore;
  const quint64 Waits = UIHandOff().Waited() - WaitsBefore;

  qint64 Installed = 0;
  for (const QString& Rel : Payload.Files)
    Installed += QFileInfo(Game + u'/' + QString(Rel).replace(u'\\', u'/')).size();
  const bool Ok = FormLog->ErrorsCount() == 0 && Installed == Payload.Bytes &&
                  Dialogs.Shown().size() == 1 && Dialogs.Shown()[0].startsWith(u"Informations");
  TZPayload Same;
  const double EngineSeconds = PrepareDemo(EngineTmp.path(), MiB * 1024 * 1024, &Same)
                                   ? EngineOnlySeconds(EngineTmp.path())
                                   : -1;
  double UpgradeSeconds = -1, RemoveInstallSeconds = -1;
  const bool UpgradeOk = EngineSeconds >= 0 && UpgradeRow(EngineTmp.path(), MiB * 1024 * 1024,
                                                          &UpgradeSeconds, &RemoveInstallSeconds);
  // The action's fixed pauses (100 ms before the check, 200 ms before the walk).
  const double Pauses = 0.3;
  std::printf("files: %d (%d large, %d small), %.1f MiB\n", int(Payload.Files.size()), KLargeFiles,
              KSmallFiles, Payload.Bytes / 1048576.0);
  std::printf(
      "install through the windows: %.3f s (%s; %d log lines, %llu hand-offs, %llu of them "
      "waited for)\n",
      InstallSeconds, Ok ? "all files installed, success dialog" : "FAILED",
      FormLog->InfosCount() + FormLog->ErrorsCount(), static_cast<unsigned long long>(HandOffs),
      static_cast<unsigned long long>(Waits));
  std::printf("cp -r:                       %.3f s\n", CpSeconds);
  std::printf("standard tools (sha1sum of every source, cp -r, sync): %.3f s\n", ToolsSeconds);
  std::printf(
      "engine alone (check + walk, no windows): %.3f s = %.2fx cp -r, %.2fx the tools "
      "(goal <= 1.2x)\n",
      EngineSeconds, EngineSeconds / CpSeconds, EngineSeconds / ToolsSeconds);
  std::printf("ratio: %.2fx cp -r (%.2fx without the action's fixed 0.3 s of pauses; goal <= 5x)\n",
              InstallSeconds / CpSeconds, (InstallSeconds - Pauses) / CpSeconds);
  std::printf(
      "through the windows: %.2fx the tools (%.2fx without the pauses; goal <= 1.5x), "
      "%.2fx the engine alone\n",
      InstallSeconds / ToolsSeconds, (InstallSeconds - Pauses) / ToolsSeconds,
      (InstallSeconds - Pauses) / EngineSeconds);
  std::printf("hand-offs: %.0f/s over the whole installation\n", HandOffs / InstallSeconds);
  std::printf(
      "upgrade to version 2 (%d of %d large files changed), engine alone: %.3f s; removal then "
      "installation: %.3f s; ratio %.2fx (%s; goal <= 1x)\n",
      KLargeFiles / 2, KLargeFiles, UpgradeSeconds, RemoveInstallSeconds,
      UpgradeSeconds / RemoveInstallSeconds, UpgradeOk ? "both end with the same files" : "FAILED");
  if (!Ok) {
    const TZLineModel& Lines = FormLog->MemoLog()->Model();
    for (int I = 0, Shown = 0; I < Lines.LineCount() && Shown < 6; ++I)
      if (Lines.Line(I).startsWith(u"[ERROR]")) {
        std::fprintf(stderr, "%s\n", qPrintable(Lines.Line(I)));
        ++Shown;
      }
  }
  return Ok && UpgradeOk ? 0 : 1;
}
