// The real ZELT_Install program as a child process on a fresh demo game, its dialogs
// answered through ZELT_TEST_ANSWERS and the demo's game version given through
// ZELT_TEST_GAME_MANIFEST: the start-up failures with their messages, a start from
// another folder, and exit code 0 in every way the program ends.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <functional>

#include "patcher/report/ZReport.h"
#include "patcher/text/UConst.h"
#include "platform/ZTestSteam.h"
#include "testsupport/ZTestUtil.h"

namespace {

struct TZRun {
  int ExitCode = -1;
  bool Crashed = false;
  QStringList Dialogs;  // "[dialog] ..." lines, without the prefix
  QString Stderr;       // everything it wrote there, for the failure messages
};

enum class TZSetup {
  Fresh,
  NoInstallList,
  DamagedUninstallList,
  NoSteam,
  CorruptSource,
  LockedFile,
  // Started from the demo's root, where there is no DRX: the program is found beside
  // its data only when it is copied into the archive.
  ElsewhereNoData,
  ElsewhereProgramBesideData,
  // The program alone, as a zip viewer runs it from inside the archive: Explorer's
  // temporary folder, or taken out beside the archive.
  InsideExplorersTemporaryFolder,
  BesideTheArchiveAlone,
};

struct Case {
  const char* Name;
  TZSetup Setup;
  const char* Answers;
  QStringList Expected;  // dialogs, each by the start of its line
};

void PrintTo(const Case& C, std::ostream* Out) { *Out << C.Name; }

class ProgramEnd : public ::testing::TestWithParam<Case> {
 protected:
  void Prepare(TZSetup Setup) {
    QProcess Pack;
    Pack.start(QStringLiteral(ZELT_PACK_PATH), {QStringLiteral("demo"), Tmp.path()});
    ASSERT_TRUE(Pack.waitForFinished(60000));
    // The demo needs the whole engine (list conversion included).
    if (Pack.exitCode() != 0)
      GTEST_SKIP() << "zelt-pack demo failed: " << Pack.readAllStandardError().toStdString();
    Steam = std::make_unique<TZTestSteam>(Tmp.path());
    const QString Data = Tmp.path() + QStringLiteral("/archive/DRX/");
    // The demo game's manifest, kept out of the data folder that a case may alter.
    ASSERT_TRUE(QFile::copy(Data + QStringLiteral("game-version.sha1"), Manifest()));
    switch (Setup) {
      case TZSetup::Fresh: break;
      case TZSetup::NoInstallList: QFile::remove(Data + QStringLiteral("zelt_install")); break;
      case TZSetup::DamagedUninstallList:
        WriteFileBytes(Data + QStringLiteral("zelt_uninstall"), QByteArray(700, 'x'));
        break;
      case TZSetup::NoSteam: Steam->RemoveSteam(); break;
      case TZSetup::CorruptSource:
        for (const QString& F : FilesBelow(Data))
          if (!F.startsWith(u"zelt_")) WriteFileBytes(Data + F, "altered");
        break;
      case TZSetup::LockedFile:
        QFile::setPermissions(Tmp.path() + QStringLiteral("/sourcemods/DRX/scripts/titles.txt"),
                              QFileDevice::ReadOwner);
        break;
      case TZSetup::ElsewhereNoData: WorkingDir = Tmp.path(); break;
      case TZSetup::ElsewhereProgramBesideData:
        WorkingDir = Tmp.path();
        Program = Tmp.path() + QStringLiteral("/archive/ZELT_Install");
        ASSERT_TRUE(QFile::copy(QStringLiteral(ZELT_INSTALL_PATH), Program));
        break;
      case TZSetup::InsideExplorersTemporaryFolder:
        ProgramAlone(
            QStringLiteral("/Temp/Temp1_ZELT_Install-1.2.3-windows-x64.zip/"
                           "ZELT_Install-1.2.3-windows-x64"));
        break;
      case TZSetup::BesideTheArchiveAlone:
        ProgramAlone(QStringLiteral("/Downloads"));
        WriteFileBytes(WorkingDir + QStringLiteral("/ZELT_Install-1.2.3-windows-x64.zip"), "PK");
        break;
    }
  }

  // The program copied alone into Folder (below the scratch folder) and started there.
  void ProgramAlone(const QString& Folder) {
    WorkingDir = Tmp.path() + Folder;
    ASSERT_TRUE(QDir().mkpath(WorkingDir));
    const QString Name = QFileInfo(QStringLiteral(ZELT_INSTALL_PATH)).fileName();
    Program = WorkingDir + u'/' + Name;
    ASSERT_TRUE(QFile::copy(QStringLiteral(ZELT_INSTALL_PATH), Program));
  }

  // Off screen, unless Adjust gives the display of its own.
  TZRun Launch(const QString& Answers,
               const std::function<void(QProcessEnvironment&)>& Adjust = nullptr) {
    QProcess Child;
    QProcess& Program = Child;
    QProcessEnvironment Env = QProcessEnvironment::systemEnvironment();
    Steam->ApplyTo(Env);
    Env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    Env.insert(QStringLiteral("ZELT_TEST_ANSWERS"), Answers);
    Env.insert(QStringLiteral("ZELT_TEST_GAME_MANIFEST"), Manifest());
    if (Adjust) Adjust(Env);
    Program.setProcessEnvironment(Env);
    Program.setWorkingDirectory(WorkingDir.isEmpty() ? Tmp.path() + QStringLiteral("/archive")
                                                     : WorkingDir);
    Program.start(this->Program, {});
    TZRun Run;
    if (!Program.waitForFinished(120000)) {
      Program.kill();
      Program.waitForFinished();
      ADD_FAILURE() << "the program did not end; stderr: "
                    << Program.readAllStandardError().toStdString();
      return Run;
    }
    Run.Crashed = Program.exitStatus() != QProcess::NormalExit;
    Run.ExitCode = Program.exitCode();
    Run.Stderr = QString::fromUtf8(Program.readAllStandardError());
    for (const QString& Line : Run.Stderr.split(u'\n'))
      if (Line.startsWith(u"[dialog] ")) Run.Dialogs << Line.mid(9);
    return Run;
  }

  QString Manifest() const { return Tmp.path() + QStringLiteral("/game-version.sha1"); }

  QTemporaryDir Tmp;
  QString WorkingDir;  // empty: the demo's archive, as a player starts it
  QString Program = QStringLiteral(ZELT_INSTALL_PATH);
  std::unique_ptr<TZTestSteam> Steam;
};

// A dialog's line as the program's hook writes it: line breaks as "\n".
QString AsPrinted(QString Text) { return Text.remove(u'\r').replace(u'\n', QStringLiteral("\\n")); }

QString Requirement(TZDRPatcherError Code, const QString& File = QString()) {
  return QStringLiteral("Erreur: ") + AsPrinted(FillTemplate(DRPatcherErrorMessage(Code), {File}));
}

// The message of a missing list up to the folders it names.
QString MissingList(const char* File) {
  const QString Full = Requirement(1000, QString::fromLatin1(File));
  return Full.left(Full.indexOf(QStringLiteral("\\n")));
}

const QString KUnpackFirst = QStringLiteral(
    "Erreur: Décompressez d'abord toute l'archive (clic droit, « Extraire tout… »), puis lancez "
    "ZELT_Install depuis le dossier obtenu.");
const QString KSuccess = QStringLiteral("Informations: L'installation s'est déroulée avec succès.");
const QString KErrors = QStringLiteral("Erreur: Une ou plusieurs erreurs critiques");
const QString KCorrupt = QStringLiteral("Erreur: Les fichiers locaux sont corrompus");

TEST_P(ProgramEnd, EndsWithExitCodeZeroAfterItsDialogs) {
  const Case& C = GetParam();
  Prepare(C.Setup);
  if (IsSkipped()) return;
  const TZRun Run = Launch(QString::fromUtf8(C.Answers));
  EXPECT_FALSE(Run.Crashed) << Run.Stderr.toStdString();
  EXPECT_EQ(Run.ExitCode, 0) << Run.Stderr.toStdString();
  ASSERT_EQ(Run.Dialogs.size(), C.Expected.size()) << Run.Dialogs.join(u'\n').toStdString();
  for (int I = 0; I < C.Expected.size(); ++I)
    EXPECT_TRUE(Run.Dialogs[I].startsWith(C.Expected[I]))
        << Run.Dialogs[I].toStdString() << "\nexpected: " << C.Expected[I].toStdString();
}

// "click-install" and "close-main" act on the main window once it takes input;
// the program's hook reports them among the dialogs.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProgramEnd,
    ::testing::Values(
        Case{"MissingList", TZSetup::NoInstallList, "OK", {MissingList("zelt_install")}},
        Case{"DamagedList",
             TZSetup::DamagedUninstallList,
             "OK",
             {Requirement(1001, QStringLiteral("zelt_uninstall"))}},
        Case{"NoSteam",
             TZSetup::NoSteam,
             "OK|close-main",
             {QStringLiteral("Avertissement: ") + AsPrinted(SteamMissingMessage()),
              QStringLiteral("close-main")}},
        Case{"StartedElsewhere",
             TZSetup::ElsewhereNoData,
             "OK",
             {MissingList("zelt_install") + QStringLiteral("\\nDossiers où il a été cherché :")}},
        Case{"OpenedInsideTheZipByExplorer",
             TZSetup::InsideExplorersTemporaryFolder,
             "OK",
             {KUnpackFirst}},
        Case{"TakenOutOfTheZipAlone", TZSetup::BesideTheArchiveAlone, "OK", {KUnpackFirst}},
        Case{"StartedElsewhereBesideItsData",
             TZSetup::ElsewhereProgramBesideData,
             "click-install|OK",
             {QStringLiteral("click-install"), KSuccess}},
        Case{"ClosedInTheDirectoryView",
             TZSetup::Fresh,
             "close-main",
             {QStringLiteral("close-main")}},
        Case{"Success",
             TZSetup::Fresh,
             "click-install|OK",
             {QStringLiteral("click-install"), KSuccess}},
        Case{"ErrorsClosed",
             TZSetup::LockedFile,
             "click-install|Fermer",
             {QStringLiteral("click-install"), KErrors}},
        Case{"ErrorsCloseBox",
             TZSetup::LockedFile,
             "click-install|close",
             {QStringLiteral("click-install"), KErrors}},
        Case{"ErrorsThenLogClosed",
             TZSetup::LockedFile,
             "click-install|Voir les logs|close",
             {QStringLiteral("click-install"), KErrors, QStringLiteral("Logs")}},
        Case{"CorruptSources",
             TZSetup::CorruptSource,
             "click-install|OK",
             {QStringLiteral("click-install"), KCorrupt}}),
    [](const ::testing::TestParamInfo<Case>& Info) { return std::string(Info.param.Name); });

// The display as a desktop (or its absence) leaves it: no window server reachable but
// what the case gives, Wayland's default socket looked for in an empty runtime folder.
class ProgramDisplay : public ProgramEnd {
 protected:
  void SetUp() override {
#ifdef _WIN32
    GTEST_SKIP() << "a Windows session always has its desktop";
#endif
    Prepare(TZSetup::Fresh);
  }
  TZRun LaunchWith(const QString& Answers, const QString& Platform, const QString& Display) {
    return Launch(Answers, [&](QProcessEnvironment& Env) {
      for (const char* Name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET"})
        Env.remove(QString::fromLatin1(Name));
      Env.insert(QStringLiteral("XDG_RUNTIME_DIR"), Runtime.path());
      if (!Platform.isEmpty()) Env.insert(QStringLiteral("QT_QPA_PLATFORM"), Platform);
      if (!Display.isEmpty()) Env.insert(QStringLiteral("DISPLAY"), Display);
      // Under AddressSanitizer: Qt's X11 platform reads the keyboard map through
      // libxkbcommon-x11, whose strndup on a buffer without a final NUL the strict string
      // checks report (scripts/x11-test.sh leaves that one check out too).
      if (const QString Asan = Env.value(QStringLiteral("ASAN_OPTIONS")); !Asan.isEmpty())
        Env.insert(QStringLiteral("ASAN_OPTIONS"), Asan + QStringLiteral(":strict_string_checks=0"));
    });
  }
  QTemporaryDir Runtime;
};

const QString KNoDisplay =
    QStringLiteral("Aucun écran n'est disponible : lancez ZELT_Install depuis votre bureau.");

// Without a screen the program says so in French and ends with 1, never with an abort:
// no display at all (a terminal over ssh), a display whose server is gone (a broken
// session), a forced Wayland without its compositor.
TEST_F(ProgramDisplay, WithoutAScreenItSaysSoAndEndsWithOne) {
  const struct {
    const char* Name;
    const char* Platform;
    const char* Display;
  } Cases[] = {
      {"no display", "", ""},
      {"a display whose server is gone", "", ":7913"},
      {"Wayland forced, no compositor", "wayland", ""},
      {"xcb forced, no server", "xcb", ":7913"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    const TZRun Run = LaunchWith(QStringLiteral("OK"), QString::fromLatin1(C.Platform),
                                 QString::fromLatin1(C.Display));
    EXPECT_FALSE(Run.Crashed) << Run.Stderr.toStdString();
    EXPECT_EQ(Run.ExitCode, 1) << Run.Stderr.toStdString();
    EXPECT_TRUE(Run.Stderr.split(u'\n').contains(KNoDisplay)) << Run.Stderr.toStdString();
    EXPECT_TRUE(Run.Dialogs.isEmpty());
  }
}

// An X server of the test's own on Server; its display number, empty when none started.
// The number is far from those that servers pick by themselves (from 0, or 99 down),
// and free in the abstract namespace too: a server in another mount namespace holds
// its name there, where clients look first.
QString StartServer(const QString& Xvfb, QProcess& Server) {
  const QByteArray Abstract = [] {
    QFile Sockets(QStringLiteral("/proc/net/unix"));
    return Sockets.open(QIODevice::ReadOnly) ? Sockets.readAll() : QByteArray();
  }();
  for (int Try = 0; Try < 20; ++Try) {
    const QString Number =
        QString::number(3000 + (QCoreApplication::applicationPid() + Try * 397) % 6000);
    const QString Socket = QStringLiteral("/tmp/.X11-unix/X") + Number;
    if (QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(Number)) || QFile::exists(Socket) ||
        Abstract.contains(QByteArray("@") + QFile::encodeName(Socket) + '\n'))
      continue;
    Server.start(Xvfb,
                 {u':' + Number, QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                  QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("1024x768x24")});
    for (int Waited = 0; Waited < 150 && Server.state() != QProcess::NotRunning; ++Waited) {
      if (QFile::exists(Socket)) return Number;
      Server.waitForFinished(100);
    }
    Server.kill();
    Server.waitForFinished();
  }
  return QString();
}

// A desktop that forces Wayland where the program carries, or can start, only xcb: the
// program falls back to its X display and installs as ever. Needs Xvfb, of its own.
TEST_F(ProgramDisplay, AForcedWaylandFallsBackToTheXDisplay) {
  const QString Xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
  if (Xvfb.isEmpty()) GTEST_SKIP() << "no Xvfb here";
  QProcess Server;
  const QString Number = StartServer(Xvfb, Server);
  if (Number.isEmpty()) GTEST_SKIP() << "Xvfb did not start";
  const TZRun Run =
      LaunchWith(QStringLiteral("click-install|OK"), QStringLiteral("wayland"), u':' + Number);
  Server.terminate();
  Server.waitForFinished();
  EXPECT_FALSE(Run.Crashed) << Run.Stderr.toStdString();
  EXPECT_EQ(Run.ExitCode, 0) << Run.Stderr.toStdString();
  ASSERT_EQ(Run.Dialogs.size(), 2) << Run.Stderr.toStdString();
  EXPECT_EQ(Run.Dialogs[0], QStringLiteral("click-install"));
  EXPECT_TRUE(Run.Dialogs[1].startsWith(KSuccess)) << Run.Dialogs[1].toStdString();
}

}  // namespace
