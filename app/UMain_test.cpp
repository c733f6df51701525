// The main window on a fresh demo game (zelt-pack demo), in this process: the whole
// road of an installation and of a removal with every dialog answered, the error
// outcome with "Voir les logs", the mend for an I/O failure that escapes the engine,
// and the window's own rules (labels, buttons, editing, closing).
#include "app/UMain.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMap>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "app/UCheck.h"
#include "app/ZTestAnswers.h"
#include "log/ULog.h"
#include "platform/ZTestSteam.h"
#include "testsupport/ZFaultFileSystem.h"
#include "testsupport/ZTestUtil.h"
#include "ui/SZLabel.h"
#include "ui/SZRichEdit.h"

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
    QProcess Pack;
    Pack.start(QStringLiteral(ZELT_PACK_PATH), {QStringLiteral("demo"), Tmp.path()});
    ASSERT_TRUE(Pack.waitForFinished(60000));
    // The demo needs the whole engine (list conversion included); a build without it
    // cannot run these tests.
    if (Pack.exitCode() != 0)
      GTEST_SKIP() << "zelt-pack demo failed: " << Pack.readAllStandardError().toStdString();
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
    FormMain = new TFormMain;
    FormMain->OnTerminate() = [this] { ++Ended; };
    FormCheck = new TFormCheck(FormMain);
    FormLog = new TFormLog(FormMain);
    FormLog->OnTerminate() = [] { FormMain->RequestTerminate(); };
    FormMain->show();
  }

  void DestroyWindows() {
    delete FormLog;
    delete FormCheck;
    delete FormMain;
    FormLog = nullptr;
    FormCheck = nullptr;
    FormMain = nullptr;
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
  EXPECT_GT(FormLog->ErrorsCount(), 0);
  EXPECT_TRUE(LogLines().filter(QStringLiteral("[ERROR] Une erreur à été levée durant")).size() >
              0);
  // The log window was shown over the main window, which stayed in its progress view;
  // closing it (the answer "close") ended the program.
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
  // Once the checks are over, nothing can be written into the game folder: the
  // rewriting of a patched file throws out of the engine.
  Faults.Inject({TZFileOp::Write, QStringLiteral("sourcemods"), 0, -1});
  FormMain->InstallButton()->click();
  ASSERT_EQ(Dialogs->Shown().size(), 1);
  EXPECT_TRUE(Dialogs->Shown()[0].startsWith(QStringLiteral("Erreur: Une ou plusieurs erreurs")));
  EXPECT_EQ(LogLines().filter(QStringLiteral("[ERROR] Une erreur inattendue à été levée :")).size(),
            1);
  EXPECT_EQ(Ended, 1);
  // No game file is left cut: what existed is as it was.
  const TZSnapshot After = Snapshot(Game());
  for (auto It = Original.begin(); It != Original.end(); ++It)
    EXPECT_EQ(After.value(It.key()), It.value()) << It.key().toStdString();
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

  // Escape after a change runs the re-check too; one final separator goes.
  BeginEdit();
  Edit->setText(Valid);
  QTest::keyClick(Edit, Qt::Key_Escape);
  EXPECT_EQ(Checks.Count, 2);
  EXPECT_EQ(FormMain->DRInstallDirPath(), Valid.chopped(1));
  EXPECT_EQ(FormMain->InstallDirPathLabel()->text(), ShortenedDirPath(Valid.chopped(1)));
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

TEST_F(MainWindow, ButtonsFollowTheValidAndInstalledFlags) {
  struct Case {
    bool Valid, Patched, Install, Uninstall;
  } const Cases[] = {
      {false, false, false, false},
      {false, true, false, false},
      {true, true, false, true},
      {true, false, true, false},
  };
  Start({});
  for (const Case& C : Cases) {
    FormMain->ShowGameState(C.Valid, C.Patched);
    SCOPED_TRACE(testing::Message() << "valid " << C.Valid << ", patched " << C.Patched);
    EXPECT_EQ(FormMain->InstallButton()->isEnabled(), C.Install);
    EXPECT_EQ(FormMain->InstallButton()->font().bold(), C.Install);
    EXPECT_EQ(FormMain->InstallButton()->font().underline(), C.Install);
    EXPECT_EQ(FormMain->UninstallButton()->isEnabled(), C.Uninstall);
    EXPECT_EQ(FormMain->UninstallButton()->font().bold(), C.Uninstall);
    EXPECT_EQ(FormMain->StatusYesImage()->isVisible(), C.Valid);
    EXPECT_EQ(FormMain->StatusNoImage()->isVisible(), !C.Valid);
  }
}

TEST(MainWindowText, LongFoldersAndProgressTextsAreShortened) {
  struct Case {
    QString Text;
    QString Dir, Progress;
  };
  const QString A39(39, u'a'), A40(40, u'a');
  const QString P46 = QString(46, u'p');
  QString P47;
  for (int I = 1; I <= 47; ++I) P47 += QChar(u'A' + I % 26);
  const Case Cases[] = {
      {A39, A39, A39},
      {A40, QString(36, u'a') + QStringLiteral("..."), A40},
      {P46, P46.left(36) + QStringLiteral("..."), P46},
      {P47, P47.left(36) + QStringLiteral("..."),
       P47.left(30) + QStringLiteral("...") + P47.mid(34)},
      {QString(), QString(), QString()},
  };
  for (const Case& C : Cases) {
    EXPECT_EQ(ShortenedDirPath(C.Text), C.Dir) << C.Text.size();
    EXPECT_EQ(ShortenedProgressText(C.Text), C.Progress) << C.Text.size();
  }
  EXPECT_EQ(ShortenedDirPath(A40).size(), 39);
  EXPECT_EQ(ShortenedProgressText(P47).size(), 46);
}

}  // namespace
