// The main window on a fresh demo game (zelt-pack demo), in this process: the whole
// road of an installation and of a removal with every dialog answered, the error
// outcome with "Voir les logs", the mend for an I/O failure that escapes the engine,
// and the window's own rules (labels, buttons, editing, closing).
#include "app/UMain.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLineEdit>
#include <QMap>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <atomic>

#include "app/UCheck.h"
#include "app/ZTestAnswers.h"
#include "log/ULog.h"
#include "platform/ZTestSteam.h"
#include "platform/ZToolkitSettings.h"
#include "testsupport/ZFaultFileSystem.h"
#include "testsupport/ZRecordingSink.h"
#include "testsupport/ZTestUtil.h"
#include "tools/ZDemo.h"
#include "ui/SZLabel.h"
#include "ui/SZRichEdit.h"
#include "ui/ZAccessible.h"
#include "ui/ZFolderDialog.h"
#include "ui/ZGuiTestUtil.h"

namespace {

// Each file of a folder with the digest of its bytes (readable when a test fails).
using TZSnapshot = QMap<QString, QString>;

TZSnapshot Snapshot(const QString& Folder) {
  TZSnapshot Files;
  for (const QString& Rel : FilesBelow(Folder))
    Files[Rel] = QString::fromLatin1(
        QCryptographicHash::hash(ReadFileBytes(Folder + u'/' + Rel), QCryptographicHash::Sha1)
            .toHex());
  return Files;
}

QStringList LogLines() {
  QStringList Lines;
  const TZLineModel& Model = FormLog->MemoLog()->Model();
  for (int I = 0; I < Model.LineCount(); ++I) Lines << Model.Line(I);
  return Lines;
}

// Counts how often a window is shown.
class TShowCounter : public QObject {
 public:
  explicit TShowCounter(QWidget* Window) { Window->installEventFilter(this); }
  int Count = 0;

 protected:
  bool eventFilter(QObject*, QEvent* Event) override {
    if (Event->type() == QEvent::Show) ++Count;
    return false;
  }
};

class MainWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Tmp.isValid());
    // Made in this process: a child started once threads run would be forked from a
    // threaded process (which ThreadSanitizer cannot follow).
    QString Error;
    ASSERT_TRUE(MakeDemo(Tmp.path(), &Error)) << Error.toStdString();
    OldCwd = QDir::currentPath();
    QDir::setCurrent(Tmp.path() + QStringLiteral("/archive"));
    Steam = std::make_unique<TZTestSteam>(Tmp.path());
    Original = Snapshot(Game());
  }

  void TearDown() override {
    DestroyWindows();
    QDir::setCurrent(OldCwd);
    Steam.reset();
  }

  // The program entry's steps, with the end of the program recorded instead.
  void Start(const QStringList& Answers) {
    DestroyWindows();
    Dialogs = &TZTestAnswers::Install(Answers);
    FormMain = new TFormMain(TZSessionOptions{QString(), DemoGameVersion()});
    FormMain->OnTerminate() = [this] { ++Ended; };
    FormCheck = new TFormCheck(FormMain);
    FormLog = new TFormLog(FormMain);
    FormLog->OnTerminate() = [] { FormMain->RequestTerminate(); };
    FormMain->show();
  }

  void DestroyWindows() {
    DestroyProgramWindows();
    Ended = 0;
  }

  QString Game() const { return Tmp.path() + QStringLiteral("/sourcemods/DRX"); }

  QTemporaryDir Tmp;
  QString OldCwd;
  std::unique_ptr<TZTestSteam> Steam;
  TZSnapshot Original;
  TZTestAnswers* Dialogs = nullptr;
  int Ended = 0;
};

// The lines that the session writes for a start and an installation, run on this
// thread without windows (as zelt-pack runs it), marked as the log window marks them;
// the game is then removed again.
class TZNoSteps final : public TZSessionEvents {
 public:
  void CheckStep(TZCheckStep) override {}
  void WalkStarting(bool) override {}
};

QStringList LinesWithoutWindows() {
  TZNoSteps Steps;
  TZRecordingSink Sink;
  TZDirectExecutor Direct;
  QStringList Lines;
  {
    TZSetupSession Session(Steps, Sink, Direct, TZSessionOptions{QString(), DemoGameVersion()});
    if (!Session.Start().Ok() || Session.Install() != TZOutcome::Success) return {};
    for (const QString& Line : Sink.Lines)
      Lines << (Line.startsWith(u'E') ? QStringLiteral("[ERROR] ") : QStringLiteral("[INFO ] ")) +
                   Line.mid(2);
  }
  TZSetupSession Removal(Steps, Sink, Direct, TZSessionOptions{QString(), DemoGameVersion()});
  if (!Removal.Start().Ok() || Removal.Uninstall() != TZOutcome::Success) return {};
  return Lines;
}

// With version 1.0 installed, the program started from the archive of 1.1 offers
// "Mettre à jour", replaces 1.0 by 1.1 in one click and says which replaced which;
// started again from 1.0's archive, it goes back.
TEST_F(MainWindow, UpgradesThroughTheWindowAndSaysWhichVersionReplacedWhich) {
  QString Error;
  ASSERT_TRUE(MakeDemoNextVersion(Tmp.path(), &Error)) << Error.toStdString();
  Start({QStringLiteral("OK")});
  FormMain->InstallButton()->click();
  ASSERT_EQ(Dialogs->Shown().size(), 1);
  const TZSnapshot Installed10 = Snapshot(Game());

  QDir::setCurrent(Tmp.path() + QStringLiteral("/archive-1.1"));
  Start({QStringLiteral("OK")});
  EXPECT_EQ(FormMain->InstallButton()->text(), QStringLiteral("&Mettre à jour"));
  EXPECT_TRUE(FormMain->InstallButton()->isEnabled());
  EXPECT_TRUE(FormMain->UninstallButton()->isEnabled());
  FormMain->InstallButton()->click();
  ASSERT_EQ(Dialogs->Shown().size(), 1);
  EXPECT_TRUE(Dialogs->Shown()[0].startsWith(
      QStringLiteral("Informations: La mise à jour s'est déroulée avec succès : la version 1.1 "
                     "de la traduction remplace la version 1.0.")))
      << Dialogs->Shown()[0].toStdString();
  EXPECT_EQ(FormLog->ErrorsCount(), 0);
  TZSnapshot Translated11 = Snapshot(Tmp.path() + QStringLiteral("/translated-1.1"));
  TZSnapshot Now = Snapshot(Game());
  for (auto It = Now.begin(); It != Now.end();)
    It = It.key().startsWith(QStringLiteral(".zelt-walk/")) ? Now.erase(It) : std::next(It);
  EXPECT_EQ(Now, Translated11);

  QDir::setCurrent(Tmp.path() + QStringLiteral("/archive"));
  Start({QStringLiteral("OK")});
  FormMain->InstallButton()->click();
  ASSERT_EQ(Dialogs->Shown().size(), 1);
  EXPECT_TRUE(Dialogs->Shown()[0].contains(
      QStringLiteral("la version 1.0 de la traduction remplace la version 1.1.")));
  EXPECT_EQ(Snapshot(Game()), Installed10);
}

// The windows hand the lines to the log while the action goes on: the log holds
// exactly the lines of the same run without windows, in the same order.
TEST_F(MainWindow, TheLogHoldsTheLinesOfTheRunWithoutWindows) {
  const QStringList Expected = LinesWithoutWindows();
  ASSERT_FALSE(Expected.isEmpty());
  ASSERT_EQ(Snapshot(Game()), Original);
  Start({QStringLiteral("OK")});
  FormMain->InstallButton()->click();
  ASSERT_EQ(Dialogs->Shown().size(), 1);
  QStringList Logged = LogLines();
  Logged.removeFirst();  // the start marker, a system line
  EXPECT_EQ(Logged, Expected);
  EXPECT_EQ(FormLog->ErrorsCount(), 0);
}

TEST_F(MainWindow, InstallsThenRemovesTheTranslationLeavingTheGameAsItWas) {
  Start({QStringLiteral("OK")});
  EXPECT_TRUE(FormMain->DRInstallDirValid());
  EXPECT_FALSE(FormMain->DRInstallDirPatched());
  EXPECT_TRUE(FormMain->InstallButton()->isEnabled());
  EXPECT_TRUE(FormMain->InstallButton()->font().bold());
  EXPECT_FALSE(FormMain->UninstallButton()->isEnabled());
  EXPECT_TRUE(FormMain->StatusYesImage()->isVisibleTo(FormMain));
  EXPECT_EQ(FormMain->DRInstallDirPath(), QDir::toNativeSeparators(Game()) + QDir::separator());

  FormMain->InstallButton()->click();
  ASSERT_EQ(Dialogs->Shown().size(), 1);
  EXPECT_TRUE(Dialogs->Shown()[0].startsWith(
      QStringLiteral("Informations: L'installation s'est déroulée avec succès.")));
  EXPECT_EQ(Ended, 1);
  EXPECT_TRUE(FormMain->UIMode());
  EXPECT_EQ(FormLog->ErrorsCount(), 0);
  const QStringList Lines = LogLines();
  EXPECT_TRUE(Lines.filter(QStringLiteral("[INFO ] -->Copie du fichier")).size() > 0);
  EXPECT_TRUE(Lines.filter(QStringLiteral("[INFO ] <--Fin de la modification du fichier.")).size() >
              0);
  EXPECT_NE(Snapshot(Game()), Original);

  // A second run finds the translation and removes it.
  Start({QStringLiteral("OK")});
  EXPECT_TRUE(FormMain->DRInstallDirPatched());
  EXPECT_FALSE(FormMain->InstallButton()->isEnabled());
  EXPECT_TRUE(FormMain->UninstallButton()->isEnabled());
  EXPECT_TRUE(FormMain->UninstallButton()->font().underline());
  FormMain->UninstallButton()->click();
  ASSERT_EQ(Dialogs->Shown().size(), 1);
  EXPECT_TRUE(Dialogs->Shown()[0].startsWith(
      QStringLiteral("Informations: La désinstallation s'est déroulée avec succès.")));
  EXPECT_EQ(Ended, 1);
  EXPECT_EQ(FormLog->ErrorsCount(), 0);
  EXPECT_TRUE(LogLines().filter(QStringLiteral("[INFO ] -->Suppression du fichier")).size() > 0);
  EXPECT_EQ(Snapshot(Game()), Original);
}

TEST_F(MainWindow, AFailedFileGivesTheErrorDialogAndVoirLesLogsShowsTheLog) {
  // A game file to patch without its write bit cannot be replaced.
  const QString Target = Game() + QStringLiteral("/scripts/titles.txt");
  ASSERT_TRUE(QFile::setPermissions(Target, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
  Start({QStringLiteral("Voir les logs"), QStringLiteral("close")});
  FormMain->InstallButton()->click();
  ASSERT_GE(Dialogs->Shown().size(), 1);
  EXPECT_TRUE(Dialogs->Shown()[0].startsWith(QStringLiteral(
      "Erreur: Une ou plusieurs erreurs critiques se sont produites lors de l'installation.")));
  // The check found the file before the first change: the player is told so.
  EXPECT_TRUE(Dialogs->Shown()[0].contains(
      QStringLiteral("Aucun fichier du jeu n'a été modifié : rien n'a été installé.")))
      << Dialogs->Shown()[0].toStdString();
  EXPECT_GT(FormLog->ErrorsCount(), 0);
  EXPECT_TRUE(LogLines().filter(QStringLiteral("[ERROR] Une erreur a été levée durant")).size() >
              0);
  // The read-only file is told as such, not as held by another program.
  EXPECT_EQ(LogLines().filter(QStringLiteral("Le fichier est en lecture seule")).size(), 1);
  EXPECT_TRUE(LogLines().filter(QStringLiteral("utilisé par une autre application")).isEmpty());
  // The dialog names the file and the cause, and a read-only file is no case for the
  // manual method.
  EXPECT_TRUE(Dialogs->Shown()[0].contains(QStringLiteral("Premier problème : ")))
      << Dialogs->Shown()[0].toStdString();
  EXPECT_TRUE(Dialogs->Shown()[0].contains(QDir::toNativeSeparators(Target)));
  EXPECT_TRUE(Dialogs->Shown()[0].contains(QStringLiteral("Le fichier est en lecture seule.")));
  EXPECT_FALSE(Dialogs->Shown()[0].contains(QStringLiteral("manuelle")));
  // The log window was shown over the main window, which stayed in its progress view;
  // closing it (the answer "close", given from the event loop) ended the program.
  EXPECT_TRUE(QTest::qWaitFor([&] { return Ended > 0; }, 5000));
  ASSERT_EQ(Dialogs->Shown().size(), 2);
  EXPECT_EQ(Dialogs->Shown()[1], QStringLiteral("Logs"));
  EXPECT_TRUE(FormMain->UIMode());
  // The answer comes through the event loop, once the log window is up.
  for (int Waited = 0; Ended == 0 && Waited < 5000; Waited += 10) QTest::qWait(10);
  EXPECT_EQ(Ended, 1);
  QFile::setPermissions(Target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

TEST_F(MainWindow, AnIOFailureThatEscapesTheEngineEndsInTheErrorOutcome) {
  TZFaultFileSystem Faults;
  TZScopedFileSystem Use(Faults);
  Start({QStringLiteral("Fermer")});
  // Once the checks are over, one patched file cannot be written: its rewriting throws
  // out of the engine in the middle of the walk.
  Faults.Inject({TZFileOp::Write, QStringLiteral("titles.txt"), 0, -1});
  FormMain->InstallButton()->click();
  ASSERT_EQ(Dialogs->Shown().size(), 1);
  EXPECT_TRUE(Dialogs->Shown()[0].startsWith(QStringLiteral("Erreur: Une ou plusieurs erreurs")));
  // The failure came after the first change: the walk was undone, and the player told so.
  EXPECT_TRUE(Dialogs->Shown()[0].contains(QStringLiteral(
      "Le dossier du jeu est revenu à son état d'avant l'installation : rien n'a été installé.")))
      << Dialogs->Shown()[0].toStdString();
  EXPECT_EQ(LogLines().filter(QStringLiteral("[ERROR] Une erreur inattendue a été levée :")).size(),
            1);
  EXPECT_EQ(Ended, 1);
  // No game file is left cut or added: the folder is as it was.
  EXPECT_EQ(Snapshot(Game()), Original);
}

// The native file system, but the action thread waits at the walk's second file put
// in place in the game folder (the first one is in already) until the test lets it go.
class TZPausingFileSystem final : public TZFileSystem {
 public:
  std::atomic<bool> Reached{false};
  std::atomic<bool> Released{false};
  TZFileSystem& B() { return NativeFileSystem(); }
  bool FileExists(const QString& P) override { return B().FileExists(P); }
  bool DirExists(const QString& P) override { return B().DirExists(P); }
  std::unique_ptr<TZFileHandle> Open(const QString& P, TZAccess A, TZShare S,
                                     TZOsError* E) override {
    return B().Open(P, A, S, E);
  }
  std::unique_ptr<TZFileHandle> Create(const QString& P, TZCreate H, TZOsError* E) override {
    return B().Create(P, H, E);
  }
  bool Remove(const QString& P, TZOsError* E) override { return B().Remove(P, E); }
  bool Rename(const QString& F, const QString& T, bool R, TZOsError* E) override {
    if (!T.contains(QStringLiteral(".zelt-walk")) && ++FPlaced == 2) {
      Reached.store(true);
      for (int Waited = 0; !Released.load() && Waited < 20000; Waited += 2) QThread::msleep(2);
    }
    return B().Rename(F, T, R, E);
  }
  bool IsReadOnly(const QString& P) override { return B().IsReadOnly(P); }
  bool CopyPermissions(const QString& F, const QString& T, TZOsError* E) override {
    return B().CopyPermissions(F, T, E);
  }
  bool SyncFolder(const QString& F, TZOsError* E) override { return B().SyncFolder(F, E); }
  qint64 FreeSpace(const QString& F, TZOsError* E) override { return B().FreeSpace(F, E); }
  qint64 VolumeOf(const QString& P, TZOsError* E) override { return B().VolumeOf(P, E); }
  bool HardLink(const QString& F, const QString& T, TZOsError* E) override {
    return B().HardLink(F, T, E);
  }
  bool MakeFolder(const QString& P, TZOsError* E) override { return B().MakeFolder(P, E); }
  bool RemoveFolder(const QString& P, TZOsError* E) override { return B().RemoveFolder(P, E); }
  bool ListFolder(const QString& F, QStringList* N, TZOsError* E) override {
    return B().ListFolder(F, N, E);
  }
  TZNameKind NameKind(const QString& P) override { return B().NameKind(P); }
  std::unique_ptr<TZFileLock> LockFile(const QString& P, bool C, TZOsError* E) override {
    return B().LockFile(P, C, E);
  }

 private:
  int FPlaced = 0;
};

// "Annuler" and the close box during an installation: one question; "Arrêter" stops
// the walk, which undoes itself, and the player is told so; "Continuer" lets it end.
TEST_F(MainWindow, AnInstallationUnderWayIsStoppedOnlyOnceThePlayerSaysSo) {
  struct Case {
    const char* Name;
    bool CloseBox;  // the window's close box, else "Annuler"
    const char* Answer;
    const char* Outcome;
    bool Installed;
  } const Cases[] = {
      {"Annuler, Arrêter", false, "Arrêter",
       "Informations: Installation arrêtée à votre demande : le dossier du jeu est tel qu'avant "
       "l'installation, rien n'a été installé.",
       false},
      {"close box, Arrêter", true, "Arrêter", "Informations: Installation arrêtée", false},
      {"Annuler, Continuer", false, "Continuer",
       "Informations: L'installation s'est déroulée avec succès.", true},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    TZPausingFileSystem Pausing;
    TZScopedFileSystem Use(Pausing);
    Start({QString::fromUtf8(C.Answer), QStringLiteral("OK")});
    EXPECT_FALSE(FormMain->CancelButton()->isVisible());
    int Asked = 0;
    QTimer Poll;
    Poll.setInterval(KPollInterval);
    QObject::connect(&Poll, &QTimer::timeout, [&] {
      if (!Pausing.Reached.load() || Pausing.Released.load()) return;
      EXPECT_TRUE(FormMain->CancelButton()->isVisible());
      EXPECT_TRUE(FormMain->CancelButton()->isEnabled());
      const qsizetype Before = Dialogs->Shown().size();
      if (C.CloseBox)
        FormMain->close();
      else
        FormMain->CancelButton()->click();
      Asked += int(Dialogs->Shown().size() - Before);
      // Asked once: a second press while the walk stops asks nothing more.
      if (QString::fromUtf8(C.Answer) == u"Arrêter") {
        EXPECT_FALSE(FormMain->CancelButton()->isEnabled());
        FormMain->close();
        FormMain->CancelButton()->click();
        EXPECT_EQ(Dialogs->Shown().size(), Before + 1);
      }
      Pausing.Released.store(true);
    });
    Poll.start();
    FormMain->InstallButton()->click();
    Poll.stop();
    Pausing.Released.store(true);
    EXPECT_EQ(Asked, 1);
    ASSERT_EQ(Dialogs->Shown().size(), 2);
    EXPECT_TRUE(Dialogs->Shown()[0].startsWith(
        QStringLiteral("Confirmer: Arrêter l'installation en cours ?")))
        << Dialogs->Shown()[0].toStdString();
    EXPECT_TRUE(Dialogs->Shown()[1].startsWith(QString::fromUtf8(C.Outcome)))
        << Dialogs->Shown()[1].toStdString();
    EXPECT_EQ(Ended, 1);
    EXPECT_FALSE(FormMain->CancelButton()->isVisible());
    EXPECT_EQ(Snapshot(Game()) == Original, !C.Installed);
    // Nothing of the walk is left; an installation leaves only its record.
    EXPECT_EQ(QFileInfo::exists(Game() + QStringLiteral("/.zelt-walk")), C.Installed);
    EXPECT_EQ(QFileInfo::exists(Game() + QStringLiteral("/.zelt-walk/record")), C.Installed);
    EXPECT_FALSE(QFileInfo::exists(Game() + QStringLiteral("/.zelt-walk/journal")));
    if (C.Installed) {
      // Back to the shipped game for the next case.
      Start({QStringLiteral("OK")});
      FormMain->UninstallButton()->click();
      ASSERT_EQ(Snapshot(Game()), Original);
    }
  }
}

// A walk cut by a crash left its journal: the start-up check brings the folder back,
// tells the player in a dialog, and offers the installation again.
TEST_F(MainWindow, AWalkCutByACrashIsUndoneAtStartAndThePlayerToldSo) {
  QDir().mkpath(Game() + QStringLiteral("/.zelt-walk"));
  WriteFileBytes(Game() + QStringLiteral("/.zelt-walk/journal"),
                 "zelt-walk 1\ninstall\ncreate - resource/added_fr.txt\nend\n");
  WriteFileBytes(Game() + QStringLiteral("/resource/added_fr.txt"), "half installed\r\n");
  Start({QStringLiteral("OK")});
  ASSERT_TRUE(QTest::qWaitFor([&] { return !FormCheck->isVisible(); }, 5000));
  ASSERT_EQ(Dialogs->Shown().size(), 1);
  EXPECT_TRUE(Dialogs->Shown()[0].startsWith(
      QStringLiteral("Informations: Une installation interrompue (programme fermé ou ordinateur "
                     "arrêté en cours de route) a été trouvée : le dossier du jeu a été remis "
                     "dans son état d'avant l'installation.")))
      << Dialogs->Shown()[0].toStdString();
  EXPECT_EQ(Snapshot(Game()), Original);
  EXPECT_FALSE(QFileInfo::exists(Game() + QStringLiteral("/.zelt-walk")));
  EXPECT_TRUE(FormMain->InstallButton()->isEnabled());
  EXPECT_EQ(LogLines().filter(QStringLiteral("Une installation interrompue a été trouvée")).size(),
            1);
  EXPECT_EQ(Ended, 0);
}

TEST_F(MainWindow, ACorruptSourceFileGivesTheCriticalDialogAndChangesNothing) {
  const QString Data = Tmp.path() + QStringLiteral("/archive/DRX/");
  QString Victim;
  for (const QString& F : FilesBelow(Data))
    if (!F.startsWith(u"zelt_")) Victim = F;
  ASSERT_FALSE(Victim.isEmpty());
  WriteFileBytes(Data + Victim, "altered");
  Start({QStringLiteral("OK")});
  FormMain->InstallButton()->click();
  ASSERT_EQ(Dialogs->Shown().size(), 1);
  EXPECT_TRUE(
      Dialogs->Shown()[0].startsWith(QStringLiteral("Erreur: Les fichiers locaux sont corrompus")));
  EXPECT_EQ(Ended, 1);
  EXPECT_EQ(Snapshot(Game()), Original);
}

TEST_F(MainWindow, EditingTheGameFolder) {
  Start({});
  TShowCounter Checks(FormCheck);
  QLineEdit* Edit = FormMain->InstallDirPathEdit();
  auto BeginEdit = [&] {
    QTest::mouseClick(FormMain->InstallDirPathLabel(), Qt::LeftButton);
    ASSERT_TRUE(Edit->isVisible());
    ASSERT_FALSE(FormMain->InstallDirPathLabel()->isVisible());
  };
  const QString Valid = FormMain->DRInstallDirPath();

  // Enter without a change: no re-check.
  BeginEdit();
  EXPECT_EQ(Edit->text(), Valid);
  QTest::keyClick(Edit, Qt::Key_Return);
  EXPECT_EQ(Checks.Count, 0);
  EXPECT_FALSE(Edit->isVisible());
  EXPECT_TRUE(FormMain->InstallDirPathLabel()->isVisible());

  // Clicking the background while no editing is under way does nothing.
  QTest::mouseClick(FormMain->BackgroundImage(), Qt::LeftButton);
  EXPECT_EQ(Checks.Count, 0);

  // Clear and Enter: the empty folder, invalid, both buttons off.
  BeginEdit();
  Edit->clear();
  QTest::keyClick(Edit, Qt::Key_Return);
  EXPECT_EQ(Checks.Count, 1);
  EXPECT_EQ(FormMain->DRInstallDirPath(), QString());
  EXPECT_FALSE(FormMain->DRInstallDirValid());
  EXPECT_TRUE(FormMain->StatusNoImage()->isVisible());
  EXPECT_FALSE(FormMain->StatusYesImage()->isVisible());
  EXPECT_FALSE(FormMain->InstallButton()->isEnabled());
  EXPECT_FALSE(FormMain->InstallButton()->font().bold());
  EXPECT_FALSE(FormMain->UninstallButton()->isEnabled());

  // Escape after a change gives the folder shown before back: no re-check.
  BeginEdit();
  Edit->setText(Valid);
  QTest::keyClick(Edit, Qt::Key_Escape);
  EXPECT_EQ(Checks.Count, 1);
  EXPECT_EQ(FormMain->DRInstallDirPath(), QString());
  EXPECT_FALSE(Edit->isVisible());

  // Return after a change runs the re-check; one final separator goes.
  BeginEdit();
  Edit->setText(Valid);
  QTest::keyClick(Edit, Qt::Key_Return);
  EXPECT_EQ(Checks.Count, 2);
  EXPECT_EQ(FormMain->DRInstallDirPath(), Valid.chopped(1));
  EXPECT_EQ(FormMain->InstallDirPathLabel()->toolTip(), Valid.chopped(1));
  EXPECT_EQ(FormMain->Session()->GameDir(), Valid);
  EXPECT_TRUE(FormMain->DRInstallDirValid());
  EXPECT_TRUE(FormMain->InstallButton()->isEnabled());

  // A click on the info label ends the editing like Enter.
  BeginEdit();
  Edit->setText(Valid + QStringLiteral("nowhere"));
  QTest::mouseClick(FormMain->InstallDirInfoLabel(), Qt::LeftButton);
  EXPECT_EQ(Checks.Count, 3);
  EXPECT_FALSE(FormMain->DRInstallDirValid());
}

// Closing the window while the folder is being edited, with its text changed: the
// program ends, and no re-check starts once closing has begun (it would use the
// session that closing releases).
TEST_F(MainWindow, ClosingWhileEditingEndsTheProgramWithoutARecheck) {
  Start({});
  QApplication::setActiveWindow(FormMain);
  TShowCounter Checks(FormCheck);
  QLineEdit* Edit = FormMain->InstallDirPathEdit();
  QTest::mouseClick(FormMain->InstallDirPathLabel(), Qt::LeftButton);
  ASSERT_TRUE(Edit->hasFocus());
  Edit->setText(Edit->text() + QStringLiteral("autre"));
  EXPECT_TRUE(FormMain->close());
  QCoreApplication::processEvents();
  EXPECT_EQ(Checks.Count, 0);
  EXPECT_EQ(FormMain->Session(), nullptr);
  EXPECT_EQ(Ended, 1);
}

// The edit box's own context menu takes the focus without ending the editing: the
// box stays open under the menu, and its Paste works.
TEST_F(MainWindow, TheEditBoxMenuKeepsTheEditingAndPastes) {
  Start({});
  QApplication::setActiveWindow(FormMain);
  TShowCounter Checks(FormCheck);
  QLineEdit* Edit = FormMain->InstallDirPathEdit();
  QTest::mouseClick(FormMain->InstallDirPathLabel(), Qt::LeftButton);
  ASSERT_TRUE(Edit->hasFocus());
  Edit->setText(QStringLiteral("/changed/"));
  const QString Pasted = Game();
  QGuiApplication::clipboard()->setText(Pasted);
  Edit->selectAll();

  QContextMenuEvent Menu(QContextMenuEvent::Mouse, QPoint(5, 5), Edit->mapToGlobal(QPoint(5, 5)));
  QCoreApplication::sendEvent(Edit, &Menu);
  auto* Popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  ASSERT_NE(Popup, nullptr);
  EXPECT_TRUE(Edit->isVisible());
  EXPECT_FALSE(FormMain->InstallDirPathLabel()->isVisible());
  EXPECT_EQ(Checks.Count, 0);
  QAction* Paste = nullptr;
  const QString PasteKey = QKeySequence(QKeySequence::Paste).toString(QKeySequence::NativeText);
  for (QAction* Item : Popup->actions())
    if (Item->text().endsWith(u'\t' + PasteKey)) Paste = Item;
  ASSERT_NE(Paste, nullptr);
  ASSERT_TRUE(Paste->isEnabled());
  Paste->trigger();
  Popup->close();
  QCoreApplication::processEvents();
  EXPECT_TRUE(Edit->isVisible());
  EXPECT_EQ(Edit->text(), Pasted);
  EXPECT_EQ(Checks.Count, 0);

  QTest::keyClick(Edit, Qt::Key_Return);
  EXPECT_EQ(Checks.Count, 1);
  EXPECT_EQ(FormMain->DRInstallDirPath(), Pasted);
  EXPECT_TRUE(FormMain->DRInstallDirValid());
}

// Between two files, and before the first, the bar has nothing to show (0 of 0): it
// is drawn empty, as an empty bar of any maximum, not as a busy bar.
TEST_F(MainWindow, TheProgressBarAtNoneOfNoneIsDrawnEmpty) {
  Start({});
  FormMain->SwitchUIMode();
  FormMain->UpdateUI();
  QProgressBar* Bar = FormMain->ProgressBar();
  ASSERT_EQ(Bar->maximum(), 0);
  QProgressBar Empty;
  Empty.setTextVisible(false);
  Empty.setRange(0, 1);
  Empty.setValue(0);
  Empty.resize(Bar->size());
  Empty.setFont(Bar->font());
  auto Drawn = [](QWidget* W) { return W->grab().toImage().convertToFormat(QImage::Format_RGB32); };
  EXPECT_TRUE(Drawn(Bar) == Drawn(&Empty));
}

// With no folder (an empty text, or "/", which loses its final separator), the path
// label keeps the width of its line and asks for the folder: it can still be clicked.
TEST_F(MainWindow, WithNoFolderThePathLabelAsksForOne) {
  Start({});
  QLineEdit* Edit = FormMain->InstallDirPathEdit();
  TSZLabel* Path = FormMain->InstallDirPathLabel();
  for (const QString& Typed : {QString(), QString(QDir::separator())}) {
    QTest::mouseClick(Path, Qt::LeftButton);
    ASSERT_TRUE(Edit->isVisible());
    Edit->setText(Typed);
    QTest::keyClick(Edit, Qt::Key_Return);
    SCOPED_TRACE(Typed.toStdString());
    EXPECT_EQ(FormMain->DRInstallDirPath(), QString());
    EXPECT_EQ(FormMain->Session()->GameState(), TZGameDirState::NoFolder);
    EXPECT_EQ(Path->text(), QStringLiteral("Indiquez le dossier du jeu"));
    EXPECT_GE(Path->width(), 150);
    // The hint is no folder: editing starts from an empty box.
    QTest::mouseClick(Path, Qt::LeftButton);
    ASSERT_TRUE(Edit->isVisible());
    EXPECT_EQ(Edit->text(), QString());
    Edit->setText(Game());
    QTest::keyClick(Edit, Qt::Key_Return);
    EXPECT_TRUE(FormMain->DRInstallDirValid());
    EXPECT_EQ(Path->toolTip(), Game());
  }
}

// Without Steam, the player is told so, then types the folder and installs.
TEST_F(MainWindow, WithoutSteamTheFolderIsTypedAndTheTranslationInstalled) {
  Steam->RemoveSteam();
  Start({QStringLiteral("OK"), QStringLiteral("OK")});
  ASSERT_EQ(Dialogs->Shown().size(), 1);
  EXPECT_TRUE(Dialogs->Shown()[0].startsWith(QStringLiteral(
      "Avertissement: Impossible de lire les informations relatives à votre installation Steam")));
  EXPECT_EQ(Ended, 0);
  EXPECT_TRUE(FormMain->isVisible());
  EXPECT_FALSE(FormCheck->isVisible());
  EXPECT_FALSE(FormMain->UIMode());
  EXPECT_FALSE(FormMain->DRInstallDirValid());
  EXPECT_FALSE(FormMain->InstallButton()->isEnabled());
  EXPECT_TRUE(FormMain->DirStatusLabel()->text().startsWith(QStringLiteral("Aucun dossier")));

  QTest::mouseClick(FormMain->InstallDirPathLabel(), Qt::LeftButton);
  QLineEdit* Edit = FormMain->InstallDirPathEdit();
  ASSERT_TRUE(Edit->isVisible());
  QTest::keyClicks(Edit, Game());
  QTest::keyClick(Edit, Qt::Key_Return);
  ASSERT_TRUE(FormMain->DRInstallDirValid());
  ASSERT_TRUE(FormMain->InstallButton()->isEnabled());
  FormMain->InstallButton()->click();
  ASSERT_EQ(Dialogs->Shown().size(), 2);
  EXPECT_TRUE(Dialogs->Shown()[1].startsWith(
      QStringLiteral("Informations: L'installation s'est déroulée avec succès.")));
  EXPECT_EQ(Ended, 1);
  EXPECT_NE(Snapshot(Game()), Original);
}

// A press on an enabled "Installer" that ends an edit starts the re-check before the
// button gets the press. The click is not lost: it acts once, after the re-check, the
// button still enabled; and the button is never left drawn pressed. Released during
// the re-check (while the window takes no input) or after it.
TEST_F(MainWindow, AClickThatEndsAnEditActsOnceTheRecheckIsOver) {
  for (const bool ReleaseDuringRecheck : {true, false}) {
    SCOPED_TRACE(ReleaseDuringRecheck ? "released during the re-check" : "released after it");
    QDir(Game()).removeRecursively();
    QString Error;
    ASSERT_TRUE(MakeDemo(Tmp.path() + QStringLiteral("/again"), &Error)) << Error.toStdString();
    QDir().rename(Tmp.path() + QStringLiteral("/again/sourcemods/DRX"), Game());
    Start({QStringLiteral("OK")});
    QApplication::setActiveWindow(FormMain);
    TShowCounter Checks(FormCheck);
    QPushButton* Install = FormMain->InstallButton();
    ASSERT_TRUE(Install->isEnabled());
    QLineEdit* Edit = FormMain->InstallDirPathEdit();
    QTest::mouseClick(FormMain->InstallDirPathLabel(), Qt::LeftButton);
    ASSERT_TRUE(Edit->hasFocus());
    Edit->setText(Game());  // the same folder without its final separator: a re-check
    const QPoint Centre = Install->rect().center();
    if (ReleaseDuringRecheck)
      QTimer::singleShot(50, [&] {
        EXPECT_TRUE(FormCheck->isVisible());
        QTest::mouseRelease(Install, Qt::LeftButton, {}, Centre);
      });
    QTest::mousePress(Install, Qt::LeftButton, {}, Centre);
    EXPECT_EQ(Checks.Count, 1);
    if (!ReleaseDuringRecheck) QTest::mouseRelease(Install, Qt::LeftButton, {}, Centre);
    EXPECT_TRUE(QTest::qWaitFor([&] { return Ended > 0; }, 5000));
    EXPECT_FALSE(Install->isDown());
    ASSERT_EQ(Dialogs->Shown().size(), 1);
    EXPECT_TRUE(Dialogs->Shown()[0].startsWith(
        QStringLiteral("Informations: L'installation s'est déroulée avec succès.")));
    QDir(Tmp.path() + QStringLiteral("/again")).removeRecursively();
  }
}

TEST_F(MainWindow, RefusesToCloseInTheProgressViewOnly) {
  Start({});
  FormMain->SwitchUIMode();
  EXPECT_FALSE(FormMain->close());
  EXPECT_TRUE(FormMain->isVisible());
  EXPECT_NE(FormMain->Session(), nullptr);
  FormMain->SwitchUIMode();
  EXPECT_TRUE(FormMain->close());
  EXPECT_EQ(FormMain->Session(), nullptr);
}

// Findings of a folder whose translation has these counts of entries.
TZTranslationFindings Findings(int Original, int Translated, int Changed) {
  TZTranslationFindings Found;
  Found.Original = Original;
  Found.Translated = Translated;
  Found.Changed = Changed;
  for (int I = 0; I < Changed; ++I)
    Found.ChangedEntries.push_back(
        {QStringLiteral("scripts\\titles%1.txt").arg(I), QStringLiteral("il est introuvable")});
  using T = TZTranslationState;
  Found.State = Changed > 0       ? T::Changed
                : Original == 0   ? T::Installed
                : Translated == 0 ? T::NotInstalled
                                  : T::Partly;
  return Found;
}

// The buttons follow the folder's state and the translation's; the status line says
// why a button is or is not offered, its hint names each file in neither state.
TEST_F(MainWindow, ButtonsAndStatusFollowTheFolderAndTheTranslation) {
  using S = TZGameDirState;
  struct Case {
    S State;
    int Original, Translated, Changed;
    bool Install, Uninstall;
    const char* Status;
  } const Cases[] = {
      {S::NotTheGame, 7, 0, 0, false, false, "Ce dossier ne contient pas Duskreach 1.0"},
      {S::NotTheGame, 0, 7, 0, false, false, "Ce dossier ne contient pas Duskreach 1.0"},
      {S::NotFound, 7, 0, 0, false, false, "Dossier introuvable"},
      {S::NoFolder, 7, 0, 0, false, false, "Aucun dossier indiqué"},
      {S::OtherVersion, 7, 0, 0, false, false, "Autre version de Duskreach"},
      {S::Valid, 0, 7, 0, false, true, "La traduction est installée"},
      {S::Valid, 7, 0, 0, true, false, "Duskreach 1.0 est bien là"},
      // Completed or removed: both offered.
      {S::Valid, 2, 5, 0, true, true,
       "La traduction n'est installée qu'en partie (5 fichiers sur 7)"},
      // A file in neither state: the removal takes the rest, the installation waits.
      {S::Valid, 0, 6, 1, false, true, "Le fichier « scripts\\titles0.txt » n'est ni d'origine"},
      {S::Valid, 5, 0, 2, false, false, "2 fichiers ne sont ni d'origine ni traduits : remettez"},
  };
  Start({});
  for (const Case& C : Cases) {
    const bool Valid = C.State == S::Valid;
    FormMain->ShowGameState(C.State,
                            InstalledStateOf(Findings(C.Original, C.Translated, C.Changed)));
    SCOPED_TRACE(testing::Message() << C.Status);
    EXPECT_TRUE(FormMain->DirStatusLabel()->isVisible());
    EXPECT_TRUE(FormMain->DirStatusLabel()->text().startsWith(QString::fromUtf8(C.Status)))
        << FormMain->DirStatusLabel()->text().toStdString();
    // Where no button is offered, the line says what to do: change the folder, or, for
    // another version of the game, get version 1.0.
    const bool AnotherFolder = !Valid && C.State != S::OtherVersion;
    EXPECT_EQ(FormMain->DirStatusLabel()->text().contains(QStringLiteral("cliquez sur le chemin")),
              AnotherFolder);
    if (C.State == S::OtherVersion) {
      EXPECT_TRUE(FormMain->DirStatusLabel()->text().contains(QStringLiteral("version 1.0")));
    }
    EXPECT_EQ(FormMain->DirStatusLabel()->toolTip().count(QStringLiteral("Fichier à vérifier")),
              Valid ? C.Changed : 0);
    EXPECT_EQ(FormMain->InstallButton()->isEnabled(), C.Install);
    EXPECT_EQ(FormMain->InstallButton()->font().bold(), C.Install);
    EXPECT_EQ(FormMain->InstallButton()->font().underline(), C.Install);
    EXPECT_EQ(FormMain->UninstallButton()->isEnabled(), C.Uninstall);
    EXPECT_EQ(FormMain->UninstallButton()->font().bold(), C.Uninstall);
    EXPECT_EQ(FormMain->StatusYesImage()->isVisible(), Valid);
    EXPECT_EQ(FormMain->StatusNoImage()->isVisible(), !Valid);
    EXPECT_EQ(FormMain->InstallButton()->text(), QStringLiteral("&Installer"));
  }
  // Another version installed: the installation replaces it, and says so; not where
  // the folder is not the game's.
  TZInstalledState Upgrade;
  Upgrade.Text = QStringLiteral(
      "La version 1.0 de la traduction est installée ; l'archive "
      "contient la version 1.1 : la mise à jour la remplace.");
  Upgrade.CanInstall = Upgrade.CanUninstall = Upgrade.Upgrade = true;
  FormMain->ShowGameState(S::Valid, Upgrade);
  EXPECT_EQ(FormMain->DirStatusLabel()->text(), Upgrade.Text);
  EXPECT_EQ(FormMain->InstallButton()->text(), QStringLiteral("&Mettre à jour"));
  EXPECT_TRUE(FormMain->InstallButton()->isEnabled());
  EXPECT_TRUE(FormMain->UninstallButton()->isEnabled());
  FormMain->ShowGameState(S::NotFound, Upgrade);
  EXPECT_EQ(FormMain->InstallButton()->text(), QStringLiteral("&Installer"));
  EXPECT_FALSE(FormMain->InstallButton()->isEnabled());
}

TEST(MainWindowText, LongProgressTextsAreShortened) {
  struct Case {
    QString Text;
    QString Progress;
  };
  const QString P46 = QString(46, u'p');
  QString P47;
  for (int I = 1; I <= 47; ++I) P47 += QChar(u'A' + I % 26);
  const Case Cases[] = {
      {P46, P46},
      {P47, P47.left(30) + QStringLiteral("...") + P47.mid(34)},
      {QString(), QString()},
  };
  for (const Case& C : Cases) EXPECT_EQ(ShortenedProgressText(C.Text), C.Progress) << C.Text.size();
  EXPECT_EQ(ShortenedProgressText(P47).size(), 46);
}

// The path is cut in its middle to the room it has: a folder that fits is shown whole,
// a longer one keeps its start and its end (the DRX folder), never runs past the room.
TEST(MainWindowText, LongFoldersAreCutInTheMiddleToTheWidth) {
  const QFont Font = QApplication::font();
  const QFontMetrics Metrics(Font);
  const QString Short = QStringLiteral("/jeux/DRX");
  EXPECT_EQ(PathLabelText(Short, Metrics, Metrics.horizontalAdvance(Short) + 4), Short);
  const QString Long = QStringLiteral("/home/joueur/.local/share/Steam/steamapps/sourcemods/DRX");
  for (int Width : {120, 170, 260}) {
    const QString Shown = PathLabelText(Long, Metrics, Width);
    EXPECT_LE(Metrics.horizontalAdvance(Shown), Width) << Width;
    EXPECT_TRUE(Shown.startsWith(u'/')) << Shown.toStdString();
    EXPECT_TRUE(Shown.endsWith(QStringLiteral("DRX"))) << Shown.toStdString();
    EXPECT_TRUE(Shown.contains(QChar(0x2026))) << Shown.toStdString();
  }
  EXPECT_EQ(PathLabelText(QString(), Metrics, 170), QStringLiteral("Indiquez le dossier du jeu"));
}

// --- the keyboard, screen readers and the file dialogs

// Neither the folder dialog nor the log's save dialog leaves Qt's settings in the
// player's home (they would be ~/.config/QtProject.conf): nothing is written outside
// the game folder but the saved log.
TEST_F(MainWindow, TheFileDialogsLeaveNoSettingsBehind) {
#ifndef _WIN32
  // The demo's home is the player's home here (HOME, for Steam's registry file).
  const QString Home = QDir::homePath();
  ASSERT_TRUE(Home.startsWith(Tmp.path())) << Home.toStdString();
  const QStringList Before = FilesBelow(Home);
#else
  // The registry: Qt's key as it was before. Opening the settings makes the key, so it
  // is looked at only where it is.
  const QString Home = Tmp.path();
  const bool StoreBefore = ToolkitSettingsStoreExists();
  const auto DialogKeys = [] {
    return QSettings(QSettings::UserScope, QStringLiteral("QtProject")).childGroups();
  };
  const QStringList Before = StoreBefore ? DialogKeys() : QStringList();
#endif
  const QByteArray OldConfig = qgetenv("XDG_CONFIG_HOME");
  qunsetenv("XDG_CONFIG_HOME");
  Start({});
  int Shown = 0;
  FolderDialogHook() = [&](QFileDialog* Dialog) {
    ++Shown;
    Dialog->setDirectory(Home);
    Dialog->reject();
  };
  FormMain->BrowseButton()->click();
  FolderDialogHook() = nullptr;
  EXPECT_EQ(Shown, 1);
  FormLog->SaveLogDialog()->setDirectory(Home);
  DestroyWindows();  // the save dialog goes with the log window
#ifndef _WIN32
  EXPECT_EQ(FilesBelow(Home), Before);
  EXPECT_FALSE(QDir(Home).exists(QStringLiteral(".config/QtProject.conf")));
#else
  EXPECT_EQ(ToolkitSettingsStoreExists(), StoreBefore) << "the dialogs left a key of their own";
  if (StoreBefore) {
    EXPECT_EQ(DialogKeys(), Before);
  }
#endif
  if (!OldConfig.isNull()) qputenv("XDG_CONFIG_HOME", OldConfig);
}

// "Parcourir…" opens the folder dialog where the shown folder is; the folder chosen
// is checked as a typed one, and the focus goes to the command it offers.
TEST_F(MainWindow, ParcourirChoosesTheFolder) {
  Steam->RemoveSteam();
  Start({QStringLiteral("OK")});
  ASSERT_FALSE(FormMain->DRInstallDirValid());
  QApplication::setActiveWindow(FormMain);
  TShowCounter Checks(FormCheck);
  FolderDialogHook() = [&](QFileDialog* Dialog) {
    Dialog->setDirectory(Game());
    Dialog->selectFile(Game());
    QMetaObject::invokeMethod(Dialog, "accept");
  };
  FormMain->BrowseButton()->click();
  FolderDialogHook() = nullptr;
  EXPECT_EQ(Checks.Count, 1);
  EXPECT_TRUE(FormMain->DRInstallDirValid());
  EXPECT_EQ(QDir::fromNativeSeparators(FormMain->Session()->GameDir()), Game() + u'/');
  EXPECT_EQ(FormMain->focusWidget(), FormMain->InstallButton());
}

#ifndef _WIN32
// The game in a Flatpak Steam too: the window takes the native one, its status line's
// hint names the other, and "Parcourir…" opens there.
TEST_F(MainWindow, ParcourirOpensOnTheGameOfTheOtherSteam) {
  const QString Home = Tmp.path() + QStringLiteral("/home");
  const QString Other = Home + QStringLiteral(
                                   "/.var/app/com.valvesoftware.Steam/.local/share/Steam/"
                                   "steamapps/sourcemods/DRX");
  WriteFileBytes(Home + QStringLiteral("/.var/app/com.valvesoftware.Steam/.steam/registry.vdf"),
                 "\"Registry\" { \"HKCU\" { \"Software\" { \"Valve\" { \"Steam\" { "
                 "\"SourceModInstallPath\" \"" +
                     Home.toUtf8() + "/.local/share/Steam/steamapps/sourcemods\" } } } } }\n");
  CopyTree(Game(), Other);
  Start({});
  ASSERT_TRUE(FormMain->DRInstallDirValid());
  EXPECT_EQ(QDir::fromNativeSeparators(FormMain->Session()->GameDir()), Game() + u'/');
  EXPECT_TRUE(FormMain->DirStatusLabel()->toolTip().contains(
      QStringLiteral("Duskreach se trouve aussi dans « %1/ » (Steam Flatpak)").arg(Other)))
      << FormMain->DirStatusLabel()->toolTip().toStdString();
  QApplication::setActiveWindow(FormMain);
  QString Opened;
  FolderDialogHook() = [&](QFileDialog* Dialog) {
    Opened = Dialog->directory().absolutePath();
    Dialog->selectFile(Opened);
    QMetaObject::invokeMethod(Dialog, "accept");
  };
  FormMain->BrowseButton()->click();
  FolderDialogHook() = nullptr;
  EXPECT_EQ(Opened, Other);
  // The other chosen: the hint and the dialog lead back to the first.
  EXPECT_EQ(QDir::fromNativeSeparators(FormMain->Session()->GameDir()), Other + u'/');
  EXPECT_TRUE(FormMain->DirStatusLabel()->toolTip().contains(
      QStringLiteral("Duskreach se trouve aussi dans « %1/ » (Steam)").arg(Game())))
      << FormMain->DirStatusLabel()->toolTip().toStdString();
}
#endif

// Folders as players paste them: blanks, double quotes, "~/" for the home folder.
TEST_F(MainWindow, PastedFoldersAreCleanedUp) {
  const QString Native = QDir::toNativeSeparators(Game());
  QStringList Typed{QStringLiteral("  ") + Native + QStringLiteral("  "), u'"' + Native + u'"'};
#ifndef _WIN32
  // The demo's home is the player's home (HOME), beside the demo's sourcemods folder.
  Typed << QStringLiteral("~/../sourcemods/DRX");
#endif
  Start({});
  for (const QString& Text : Typed) {
    SCOPED_TRACE(Text.toStdString());
    QTest::mouseClick(FormMain->InstallDirPathLabel(), Qt::LeftButton);
    FormMain->InstallDirPathEdit()->setText(Text);
    QTest::keyClick(FormMain->InstallDirPathEdit(), Qt::Key_Return);
    EXPECT_TRUE(FormMain->DRInstallDirValid());
    EXPECT_EQ(QDir::cleanPath(QDir::fromNativeSeparators(FormMain->DRInstallDirPath())),
              QDir::cleanPath(Game()));
    // Back to another folder, so that the next text is a change.
    QTest::mouseClick(FormMain->InstallDirPathLabel(), Qt::LeftButton);
    FormMain->InstallDirPathEdit()->setText(Tmp.path());
    QTest::keyClick(FormMain->InstallDirPathEdit(), Qt::Key_Return);
  }
}

// What a screen reader finds, read in this process through Qt's accessibility
// interfaces (what its AT-SPI bridge serves; a bus for AT-SPI itself is not there
// without a desktop session): the path as a button that opens the editing, the
// copyright line as a link, names for the marks, the bars and the log; and the status
// line's changes and the check window's steps are announced.
TEST_F(MainWindow, ScreenReadersGetNamesRolesAndChanges) {
  QList<QPair<QObject*, QAccessible::Event>> Seen;
  AnnouncementHook() = [&](QObject* Object, QAccessible::Event Type) {
    Seen.append({Object, Type});
  };
  Start({});
  auto Iface = [](QObject* Object) { return QAccessible::queryAccessibleInterface(Object); };
  QAccessibleInterface* Path = Iface(FormMain->InstallDirPathLabel());
  ASSERT_NE(Path, nullptr);
  EXPECT_EQ(Path->role(), QAccessible::Button);
  EXPECT_EQ(Path->text(QAccessible::Name), QStringLiteral("Dossier du jeu"));
  EXPECT_EQ(Path->text(QAccessible::Description), FormMain->DRInstallDirPath());
  EXPECT_TRUE(Path->state().focusable);
  EXPECT_EQ(Iface(FormMain->CopyrightLabel())->role(), QAccessible::Link);
  EXPECT_FALSE(Iface(FormMain->CopyrightLabel())->text(QAccessible::Name).isEmpty());
  EXPECT_EQ(Iface(FormMain->StatusYesImage())->text(QAccessible::Name),
            QStringLiteral("Dossier valide"));
  EXPECT_FALSE(Iface(FormMain->StatusYesImage())->text(QAccessible::Description).isEmpty());
  EXPECT_EQ(Iface(FormMain->StatusNoImage())->text(QAccessible::Name),
            QStringLiteral("Dossier non valide"));
  EXPECT_FALSE(Iface(FormMain->ProgressBar())->text(QAccessible::Name).isEmpty());
  EXPECT_FALSE(Iface(FormMain->OverallProgressBar())->text(QAccessible::Name).isEmpty());
  EXPECT_EQ(Iface(FormLog->MemoLog())->text(QAccessible::Name), QStringLiteral("Journal"));
  EXPECT_EQ(Iface(FormMain->InstallButton())->text(QAccessible::Name), QStringLiteral("Installer"));

  // The press action of the path opens the editing, as a click does.
  QAccessibleActionInterface* Press = Path->actionInterface();
  ASSERT_NE(Press, nullptr);
  EXPECT_TRUE(Press->actionNames().contains(QAccessibleActionInterface::pressAction()));
  Seen.clear();
  Press->doAction(QAccessibleActionInterface::pressAction());
  ASSERT_TRUE(FormMain->InstallDirPathEdit()->isVisible());
  FormMain->InstallDirPathEdit()->setText(Tmp.path());
  QTest::keyClick(FormMain->InstallDirPathEdit(), Qt::Key_Return);
  ASSERT_FALSE(FormMain->DRInstallDirValid());
  auto Announced = [&](QObject* Object) {
    return Seen.contains(QPair<QObject*, QAccessible::Event>(Object, QAccessible::NameChanged));
  };
  EXPECT_TRUE(Announced(FormMain->DirStatusLabel()));
  EXPECT_TRUE(Announced(FormCheck->LblText()));
  AnnouncementHook() = nullptr;
}

}  // namespace
