// The log window: a coloured, line-by-line account of the run (information, error,
// debug and system lines), its counters, and saving it to a file on request.
//
// Wiring for the main window (which this window knows through the constructor or
// SetMainWindow; it is not this window's parent, so this window keeps its own
// task-bar entry and stays enabled while the main window is disabled):
// - showing the log window writes the stop marker, disables the main window, centres
//   the log window over it and keeps it above it (a transient of the main window; the
//   main window's activation comes back to the log window);
// - closing the log window (its close box, or Escape) enables the main window, asks it to close
// (its own close
//   handling applies), then ends the program: OnTerminate() is called when set (the
//   main window may carry the request out once no background action runs), else
//   QCoreApplication::quit().
//
// Everything here runs on the user-interface thread; background work must hand its
// calls over and wait for them.
#pragma once

#include <QColor>
#include <QMainWindow>
#include <functional>

class QAction;
class QFileDialog;
class QFrame;
class QMenu;
class TSZLabel;
class TSZRichEdit;

enum TZFontStyle : quint8 { ZFsBold = 1, ZFsItalic = 2, ZFsUnderline = 4, ZFsStrikeOut = 8 };
using TZFontStyles = quint8;

class TFormLog : public QMainWindow {
  Q_OBJECT
 public:
  explicit TFormLog(QWidget* MainWindow = nullptr);
  ~TFormLog() override;

  void SetMainWindow(QWidget* MainWindow) { FMainWindow = MainWindow; }
  QWidget* MainWindow() const { return FMainWindow; }
  // Ends the program after the log window closed; unset: QCoreApplication::quit().
  std::function<void()>& OnTerminate() { return FEventTerminate; }

  void WriteInfo(const QString& M);
  void WriteError(const QString& M);
  void WriteDebug(const QString& M);
  // An uncounted marker line; the counter line is left as it is.
  void WriteSystem(const QString& M);

  int InfosCount() const { return FInfoMsgCount; }
  int ErrorsCount() const { return FErrorMsgCount; }
  int DebugCount() const { return FDebugMsgCount; }

  // Writes every line of the view to FileName (".log" appended unless the name ends
  // with exactly ".log"), Windows-1252, CR LF after each line, no byte-order mark,
  // replacing an existing file in one step. On failure shows the French error message,
  // leaves any existing file as it was and returns false.
  bool SaveLogToFile(const QString& FileName);
  // The file name offered by the save dialog: program file name + ".log".
  const QString& LogFileName() const { return FLogFileName; }

  // Components, for the main window and for tests.
  TSZRichEdit* MemoLog() const { return FMemoLog; }
  TSZLabel* LblBottomInfo() const { return FLblBottomInfo; }
  QMenu* MemoLogPM() const { return FMemoLogPM; }
  QAction* PMCopy() const { return FPMCopy; }
  QAction* PMSelectAll() const { return FPMSelectAll; }
  QMenu* MMFile() const { return FMMFile; }
  QAction* MMSaveAs() const { return FMMSaveAs; }
  // The save dialog, made on first use.
  QFileDialog* SaveLogDialog();

 protected:
  void showEvent(QShowEvent* Event) override;
  void closeEvent(QCloseEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void CreateComponents();
  void FormCreate();
  void PlaceOnDesktop();
  void FormShow();
  void FormClose();
  void MemoLogContextPopup(const QPoint& Pos);
  void MemoLogPMItemClick(QAction* Sender);
  void MemoLogMMItemClick(QAction* Sender);
  void AppendStyledLine(const QString& Text, const QColor& Color, const QString& FontName,
                        int FontSize, TZFontStyles FontStyle);
  void UpdateBottomInfo();
  QString MarkerText(const char* Format) const;

  qint32 FInfoMsgCount = 0;
  qint32 FErrorMsgCount = 0;
  qint32 FDebugMsgCount = 0;
  QString FLogFileName;
  bool FBottomSizeQueued = false;

  QWidget* FMainWindow = nullptr;
  std::function<void()> FEventTerminate;

  QFrame* FPanelT = nullptr;
  QFrame* FPanelB = nullptr;
  QFrame* FPanelR = nullptr;
  QFrame* FPanelL = nullptr;
  TSZRichEdit* FMemoLog = nullptr;
  QMenu* FMemoLogPM = nullptr;
  QAction* FPMCopy = nullptr;
  QAction* FPMSelectAll = nullptr;
  QMenu* FMMFile = nullptr;
  QAction* FMMSaveAs = nullptr;
  TSZLabel* FLblBottomInfo = nullptr;
  QFileDialog* FSaveLogDialog = nullptr;
};

// The menu items' Tag.
int MenuTag(const QAction* Item);
