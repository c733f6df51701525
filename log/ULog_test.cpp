#include "log/ULog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "testsupport/ZFaultFileSystem.h"
#include "testsupport/ZTestUtil.h"
#include "ui/SZLabel.h"
#include "ui/SZRichEdit.h"
#include "ui/ZGuiTestUtil.h"

namespace {

QString BottomInfo(const TFormLog& Log) { return Log.LblBottomInfo()->text(); }

// The index is valid even on a fresh log, because the constructor has already written the start
// marker.
QString LastLine(const TFormLog& Log) {
  return Log.MemoLog()->Line(Log.MemoLog()->LineCount() - 1);
}

// A marker holds the user's short date and long time of now.
void ExpectMarker(const QString& Line, const char* Word) {
  // The date group is greedy, so the split falls on the last pair of spaces: "=== Logging started:
  // 01/02/2030  10:20:30 ===" gives "started", "01/02/2030" and "10:20:30".
  static const QRegularExpression Form(QStringLiteral("^=== Logging (\\w+): (.+)  (.+) ===$"));
  const QRegularExpressionMatch M = Form.match(Line);
  // A failed ASSERT leaves only this helper; the calling test goes on.
  ASSERT_TRUE(M.hasMatch()) << Line.toStdString();
  EXPECT_EQ(M.captured(1), QLatin1String(Word));
  const QLocale Locale = QLocale::system();
  EXPECT_EQ(M.captured(2), Locale.toString(QDate::currentDate(), QLocale::ShortFormat));
  // The long time format may carry a time zone, which QLocale does not read back.
  QStringList Recent;
  const QDateTime Now = QDateTime::currentDateTime();
  // Six candidate texts, from now back to five seconds ago: a marker written at 10:20:30 and
  // checked at 10:20:33 matches at Back = 3.
  for (int Back = 0; Back <= 5; ++Back)
    Recent << Locale.toString(Now.addSecs(-Back).time(), QLocale::LongFormat);
  EXPECT_TRUE(Recent.contains(M.captured(3))) << M.captured(3).toStdString();
}

// The look shared by the markers and by WriteSystem lines, which differs from the other kinds in
// font, weight and colour.
void ExpectSystemLook(const TZCharAttributes& A) {
  EXPECT_EQ(A.Color, QColor(192, 192, 192));
  EXPECT_EQ(A.FontName, QStringLiteral("MS Sans Serif"));
  EXPECT_EQ(A.FontSize, 8);
  EXPECT_TRUE(A.Bold);
}

TEST(FormLog, AFreshLogHoldsTheStartMarkerAndZeroCounters) {
  TFormLog Log;
  ASSERT_EQ(Log.MemoLog()->LineCount(), 1);
  ExpectMarker(Log.MemoLog()->Line(0), "started");
  ExpectSystemLook(Log.MemoLog()->LineAttributes(0));
  EXPECT_EQ(BottomInfo(Log), QStringLiteral("Info(s) : 0 | Erreur(s) : 0 | Debug : 0"));
  EXPECT_EQ(Log.windowTitle(), QStringLiteral("Logs"));
  EXPECT_TRUE(Log.MemoLog()->DisableTheme());
  EXPECT_TRUE(Log.LblBottomInfo()->DisableTheme());
  EXPECT_FALSE(Log.isVisible());
}

// One kind of line. Infos, Errors and Debugs are the counters expected after the two writes of the
// test, and an empty Prefix marks the system kind.
struct TKindCase {
  const char* Name;
  void (TFormLog::*Write)(const QString&);
  const char* Prefix;
  QColor Color;
  int Infos, Errors, Debugs;
};

class LogKind : public ::testing::TestWithParam<TKindCase> {};

TEST_P(LogKind, LineHasItsPrefixLookAndCounter) {
  const TKindCase& C = GetParam();
  TFormLog Log;
  // Taken before any write, so the system case can show that the counter text did not move.
  const QString Before = BottomInfo(Log);
  (Log.*C.Write)(QStringLiteral("Copie de « x.txt »"));
  (Log.*C.Write)(QString());  // an empty message still makes a line
  // The start marker plus one line for each of the two writes.
  ASSERT_EQ(Log.MemoLog()->LineCount(), 3);
  EXPECT_EQ(Log.MemoLog()->Line(1),
            QString::fromUtf8(C.Prefix) + QStringLiteral("Copie de « x.txt »"));
  EXPECT_EQ(Log.MemoLog()->Line(2), QString::fromUtf8(C.Prefix));
  const TZCharAttributes& A = Log.MemoLog()->LineAttributes(1);
  // The system kind has its own font and bold face, so it is checked by the shared helper and
  // C.Color is not read here.
  if (*C.Prefix == '\0') {
    ExpectSystemLook(A);
    EXPECT_EQ(BottomInfo(Log), Before);  // system lines leave the counter line alone
  } else {
    EXPECT_EQ(A.Color, C.Color);
    EXPECT_EQ(A.FontName, QStringLiteral("Tahoma"));
    EXPECT_EQ(A.FontSize, 8);
    EXPECT_FALSE(A.Bold || A.Italic || A.Underline || A.StrikeOut);
    EXPECT_EQ(BottomInfo(Log), QStringLiteral("Info(s) : %1 | Erreur(s) : %2 | Debug : %3")
                                   .arg(C.Infos)
                                   .arg(C.Errors)
                                   .arg(C.Debugs));
  }
  EXPECT_EQ(Log.InfosCount(), C.Infos);
  EXPECT_EQ(Log.ErrorsCount(), C.Errors);
  EXPECT_EQ(Log.DebugCount(), C.Debugs);
}

// The counter of a kind is 2, not 1, because the empty message is counted as well.
const TKindCase KKinds[] = {
    {"Info", &TFormLog::WriteInfo, "[INFO ] ", QColor(0, 128, 0), 2, 0, 0},
    {"Error", &TFormLog::WriteError, "[ERROR] ", QColor(255, 0, 0), 0, 2, 0},
    {"Debug", &TFormLog::WriteDebug, "[DEBUG] ", QColor(0, 128, 128), 0, 0, 2},
    {"System", &TFormLog::WriteSystem, "", QColor(192, 192, 192), 0, 0, 0},
};
// Names the runs after the kind; GoogleTest needs these names to be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Kinds, LogKind, ::testing::ValuesIn(KKinds),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST(FormLog, CountersFollowTheWritesInOrder) {
  TFormLog Log;
  for (int I = 0; I < 3; ++I) Log.WriteInfo(QStringLiteral("i"));
  Log.WriteError(QStringLiteral("e"));
  Log.WriteSystem(QStringLiteral("s"));
  Log.WriteError(QStringLiteral("e"));
  // The system line between the two errors neither counts nor resets anything.
  EXPECT_EQ(BottomInfo(Log), QStringLiteral("Info(s) : 3 | Erreur(s) : 2 | Debug : 0"));
}

// One write gives two view lines: the prefix stands on the first piece only, the colour applies to
// both, and the error counter rises by one.
TEST(FormLog, AMessageWithLineBreaksMakesOneLinePerPieceAndCountsOnce) {
  TFormLog Log;
  Log.WriteError(QStringLiteral("Impossible de copier \"a\".\nFichier introuvable"));
  ASSERT_EQ(Log.MemoLog()->LineCount(), 3);
  EXPECT_EQ(Log.MemoLog()->Line(1), QStringLiteral("[ERROR] Impossible de copier \"a\"."));
  EXPECT_EQ(Log.MemoLog()->Line(2), QStringLiteral("Fichier introuvable"));
  EXPECT_EQ(Log.MemoLog()->LineAttributes(2).Color, QColor(255, 0, 0));
  EXPECT_EQ(Log.ErrorsCount(), 1);
}

// A main window that records how it was asked to close.
class TMainStub : public QWidget {
 public:
  int Closes = 0;
  bool EnabledAtClose = false;

 protected:
  void closeEvent(QCloseEvent* Event) override {
    ++Closes;
    // Recorded at the moment of closing, since a check after the fact could not tell whether the
    // window was enabled before or after the close request.
    EnabledAtClose = isEnabled();
    Event->accept();
  }
};

TEST(FormLog, ShowingWritesTheStopMarkerDisablesAndCentresOverTheMainWindow) {
  TMainStub Main;
  Main.setGeometry(100, 80, 700, 500);
  Main.show();
  TFormLog Log(&Main);
  Log.WriteInfo(QStringLiteral("i"));
  Log.show();
  // The marker comes from show() itself and follows the line written just before.
  ExpectMarker(LastLine(Log), "stopped");
  ExpectSystemLook(Log.MemoLog()->LineAttributes(Log.MemoLog()->LineCount() - 1));
  // Still 1: the stop marker is not counted.
  EXPECT_EQ(Log.InfosCount(), 1);
  EXPECT_FALSE(Main.isEnabled());
  // Disabling a widget also disables its children, so this holds only while the log window is not
  // a child of the main window.
  EXPECT_TRUE(Log.isEnabled());
  // Frames are compared, not client areas. With a main frame 700 wide at x = 100 and a log frame
  // 500 wide, the left edge is 100 + (700 - 500) / 2 = 200.
  const QRect M = Main.frameGeometry(), L = Log.frameGeometry();
  EXPECT_EQ(L.left(), M.left() + (M.width() - L.width()) / 2);
  EXPECT_EQ(L.top(), M.top() + (M.height() - L.height()) / 2);
}

TEST(FormLog, ClosingEnablesAndClosesTheMainWindowThenEndsTheProgram) {
  TMainStub Main;
  Main.show();
  TFormLog Log(&Main);
  int Terminations = 0;
  // Must be set before close(); when unset, closing would call QCoreApplication::quit() instead.
  Log.OnTerminate() = [&] {
    EXPECT_EQ(Main.Closes, 1);  // the main window first
    ++Terminations;
  };
  Log.show();
  Log.close();
  EXPECT_EQ(Main.Closes, 1);
  EXPECT_TRUE(Main.EnabledAtClose);
  EXPECT_TRUE(Main.isEnabled());
  EXPECT_EQ(Terminations, 1);
  EXPECT_FALSE(Log.isVisible());
}

// ---------------------------------------------------------------------------------
// Selection, context menu, copying

TEST(FormLog, ContextMenuEnablesCopyExactlyWithASelection) {
  TFormLog Log;
  Log.WriteInfo(QStringLiteral("a"));
  Log.show();
  QApplication::processEvents();
  // The pass without a selection has to come first, because Select All leaves its selection in
  // place.
  for (const bool Select : {false, true}) {
    SCOPED_TRACE(Select);
    if (Select) Log.PMSelectAll()->trigger();
    const QPoint At(10, 5);
    QContextMenuEvent Event(QContextMenuEvent::Mouse, At,
                            Log.MemoLog()->viewport()->mapToGlobal(At));
    // sendEvent delivers at once, so the menu must already be open on the next line, without
    // blocking this call.
    QApplication::sendEvent(Log.MemoLog()->viewport(), &Event);
    EXPECT_TRUE(Log.MemoLogPM()->isVisible());
    EXPECT_EQ(Log.PMCopy()->isEnabled(), Select);
    EXPECT_TRUE(Log.PMSelectAll()->isEnabled());
    // Closed so that the visibility check of the next pass proves a new opening.
    Log.MemoLogPM()->close();
  }
}

TEST(FormLog, CopyTakesTheSelectedLinesAndSelectAllTakesEveryLine) {
  TFormLog Log;
  Log.WriteInfo(QStringLiteral("un"));
  Log.WriteError(QStringLiteral("deux"));
  Log.WriteInfo(QStringLiteral("trois"));
  Log.show();
  QApplication::processEvents();
  TSZRichEdit* View = Log.MemoLog();
  // Lines 1 and 2, by the mouse (click, shift+click), then Ctrl+C.
  QTest::mouseClick(View->viewport(), Qt::LeftButton, {},
                    View->visualRect(View->model()->index(1, 0)).center());
  // Shift extends the selection from the row clicked before, so rows 1 and 2 are both taken.
  QTest::mouseClick(View->viewport(), Qt::LeftButton, Qt::ShiftModifier,
                    View->visualRect(View->model()->index(2, 0)).center());
  QTest::keyClick(View, Qt::Key_C, Qt::ControlModifier);
  // Lines are joined by a single line feed, with none after the last one.
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("[INFO ] un\n[ERROR] deux"));

  Log.PMSelectAll()->trigger();
  Log.PMCopy()->trigger();
  QStringList All;
  for (int I = 0; I < View->LineCount(); ++I) All << View->Line(I);
  // Start marker, three messages, stop marker.
  EXPECT_EQ(All.size(), 5);  // with the stop marker
  EXPECT_EQ(QApplication::clipboard()->text(), All.join(u'\n'));
}

// ---------------------------------------------------------------------------------
// Saving

class FormLogSave : public ::testing::Test {
 protected:
  // Leaves four lines in the view, start marker included. The fixture does not show the window, so
  // no stop marker reaches the saved file.
  void SetUp() override {
    ASSERT_TRUE(Dir.isValid());
    Log.WriteInfo(QStringLiteral("Copie de « été.txt » : 2 Kio"));
    Log.WriteError(QStringLiteral("Impossible de créer le fichier \"x\""));
    Log.WriteSystem(QStringLiteral("fin ✓"));  // not in Windows-1252: "?"
  }
  QString Path(const char* Name) const { return Dir.filePath(QString::fromUtf8(Name)); }
  // The bytes a saved log must hold.
  QByteArray ExpectedBytes() const {
    // The start marker holds the time of its creation, so it is taken from the view and not
    // spelled out.
    QByteArray Bytes = Log.MemoLog()->Line(0).toLatin1() + "\r\n";
    Bytes += "[INFO ] Copie de \xAB \xE9t\xE9.txt \xBB : 2 Kio\r\n";
    // The literal is cut after \xE9 because "e" is a hexadecimal digit: written in one piece, the
    // escape would swallow it and no longer mean a single byte.
    Bytes +=
        "[ERROR] Impossible de cr\xE9"
        "er le fichier \"x\"\r\n";
    Bytes += "fin ?\r\n";
    return Bytes;
  }

  QTemporaryDir Dir;
  TFormLog Log;
};

TEST_F(FormLogSave, NamesGetDotLogByTheCaseSensitiveRuleAndBytesAreAnsiWithCrLf) {
  const struct {
    const char* Given;
    const char* Written;
  } Cases[] = {
      {"journal.log", "journal.log"},
      {"journal.LOG", "journal.LOG.log"},
      {"journal.txt", "journal.txt.log"},
      {"journal", "journal.log"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Given);
    ASSERT_TRUE(Log.SaveLogToFile(Path(C.Given)));
    EXPECT_EQ(ReadFileBytes(Path(C.Written)), ExpectedBytes());
    // Removing the expected file must leave the folder empty, which shows that the save made no
    // second file, such as one under the name as given.
    QFile::remove(Path(C.Written));
    EXPECT_EQ(FilesBelow(Dir.path()), QStringList());
  }
}

TEST_F(FormLogSave, AnExistingFileIsReplacedWithoutAQuestion) {
  // The old content is far longer than the new, so a save that wrote over it without cutting the
  // rest would fail the byte comparison.
  WriteFileBytes(Path("journal.log"),
                 "ancien contenu, bien plus long que le nouveau" + QByteArray(100000, 'x'));
  ASSERT_TRUE(Log.SaveLogToFile(Path("journal.log")));
  EXPECT_EQ(ReadFileBytes(Path("journal.log")), ExpectedBytes());
}

TEST_F(FormLogSave, AFailureShowsTheMessageAndChangesNothing) {
  for (const TZFileOp Op : {TZFileOp::Create, TZFileOp::Write, TZFileOp::Flush, TZFileOp::Rename}) {
    SCOPED_TRACE(FileOpName(Op));
    // Written before the faults are put in place, and again on each pass, so every failing step
    // meets the same old file.
    WriteFileBytes(Path("journal.log"), "ancien");
    TZFaultFileSystem Faults;
    Faults.Inject({Op, QString(), 0, -1, KOsDiskFull});
    TZScopedFileSystem Scope(Faults);
    const int LinesBefore = Log.MemoLog()->LineCount();
    QString Title, Text;
    // Text and title are copied before the close, and closing the box is what lets SaveLogToFile
    // return.
    WhenModal([&](QWidget* Dlg) {
      Title = Dlg->windowTitle();
      if (auto* Box = qobject_cast<QMessageBox*>(Dlg)) Text = Box->text();
      Dlg->close();
    });
    EXPECT_FALSE(Log.SaveLogToFile(Path("journal.log")));
    EXPECT_EQ(Title, QStringLiteral("Erreur"));
    EXPECT_TRUE(Text.startsWith(QStringLiteral("Impossible de créer le fichier \"%1\". ")
                                    .arg(QDir::toNativeSeparators(Path("journal.log")))))
        << Text.toStdString();
    // Path() uses forward slashes while the message uses native ones; the lengths still compare,
    // as the conversion swaps one character for one.
    EXPECT_GT(Text.size(), QStringLiteral("Impossible de créer le fichier \"\". ").size() +
                               Path("journal.log").size());  // the system's reason follows
    EXPECT_EQ(ReadFileBytes(Path("journal.log")), QByteArray("ancien"));
    EXPECT_EQ(FilesBelow(Dir.path()), QStringList{QStringLiteral("journal.log")});
    // A failed save is reported by the dialog alone: it adds no line and leaves the counters from
    // SetUp at 1 and 1.
    EXPECT_EQ(Log.MemoLog()->LineCount(), LinesBefore);
    EXPECT_EQ(Log.InfosCount(), 1);
    EXPECT_EQ(Log.ErrorsCount(), 1);
  }
}

// The menu: the dialog offers the program's name + ".log", adds "log" to a bare name;
// cancelling writes nothing; "&Fichier" alone does nothing.
TEST_F(FormLogSave, TheSaveAsItemRunsTheDialog) {
  EXPECT_EQ(Log.LogFileName(),
            QFileInfo(QCoreApplication::applicationFilePath()).fileName() + QStringLiteral(".log"));
  QFileDialog* Dialog = Log.SaveLogDialog();
  // The callback below looks up the name field as a child widget, which exists only in Qt's own
  // dialog. The settings last because the menu item uses this same dialog object.
  Dialog->setOption(QFileDialog::DontUseNativeDialog);
  Dialog->setDirectory(Dir.path());
  // Cancelling comes first, so the accepting pass also shows that the program's name is offered
  // again after a cancel.
  for (const bool Accept : {false, true}) {
    SCOPED_TRACE(Accept);
    QStringList Offered;
    WhenModal([&](QWidget* Modal) {
      auto* D = qobject_cast<QFileDialog*>(Modal);
      ASSERT_NE(D, nullptr);
      Offered = D->selectedFiles();
      if (!Accept) return D->reject();
      auto* Name = D->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      ASSERT_NE(Name, nullptr);
      Name->setText(QStringLiteral("journal"));  // typed without an extension
      // Called by name because QFileDialog makes accept() protected.
      QMetaObject::invokeMethod(D, "accept");
    });
    Log.MMSaveAs()->trigger();
    // Offered starts empty on each pass, so this also proves that the dialog opened.
    ASSERT_EQ(Offered.size(), 1);
    EXPECT_EQ(QFileInfo(Offered[0]).fileName(), Log.LogFileName());
    EXPECT_EQ(FilesBelow(Dir.path()),
              Accept ? QStringList{QStringLiteral("journal.log")} : QStringList());
  }
  EXPECT_EQ(ReadFileBytes(Path("journal.log")), ExpectedBytes());

  Log.MMFile()->menuAction()->trigger();
  QApplication::processEvents();
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

}  // namespace
