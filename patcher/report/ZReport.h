// TZReport: the one channel from the engine to the screen. What the text patcher's
// events become for the user: log lines, the progress label and the progress bar's
// figures, and the count of error lines that decides the outcome of a run. Widget-free,
// so that the installer's windows and zelt-pack write exactly the same lines.
//
// The report is attached once to a text patcher, with a sink (where the lines go and
// what a refresh redraws) and an executor (the thread of the sink: the program's
// user-interface thread, reached through its hand-off). Every entry below formats its
// lines on the caller's thread and posts the rest to the executor (patcher/report/ZExecutor.h),
// so the lines keep the order of the events, the progress state is only touched on the
// sink's thread, and the caller never waits for the sink. The error count is kept on
// the caller's thread, so the outcome of a run can be read at once.
#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <atomic>
#include <initializer_list>
#include <utility>

#include "patcher/report/ZExecutor.h"
#include "patcher/text/UConst.h"

class TZTextPatcher;

class TZReportSink {
 public:
  virtual ~TZReportSink() = default;
  virtual void WriteInfo(const QString& Line) = 0;
  virtual void WriteError(const QString& Line) = 0;
  // The label and the bar should show the report's ProgLabel(), CurProgress() and
  // TotProgress().
  virtual void Refresh() = 0;
};

// Fills "%s" (text) and "%d" (decimal integer) placeholders in order; arguments
// beyond the template's placeholders are ignored, placeholders beyond the
// arguments stay as they are.
QString FillTemplate(const QString& Template, std::initializer_list<QVariant> Args);
// "Progression de la copie [" and the like, followed by "Current/Total].".
QString ProgressLine(const char16_t* Prefix, qint32 Current, qint32 Total);
// The message of a failed requirements check: the code's text, with the list's file
// name (not its folder) for a missing or damaged list; for a missing list, the folders
// where the program looked for it when Searched names them.
QString RequirementsErrorText(TZDRPatcherError Error, const QString& Filename,
                              const QStringList& Searched = {});

class TZReport {
 public:
  // Without an executor, the work runs on the caller's thread.
  explicit TZReport(TZReportSink& Sink);
  TZReport(TZReportSink& Sink, TZExecutor& Executor);
  TZReport(const TZReport&) = delete;
  TZReport& operator=(const TZReport&) = delete;

  // Subscribes the report to Patcher's copy, patch, delete and patch-reading events.
  void Attach(TZTextPatcher& Patcher);

  // The events, one entry each (Attach wires them).
  void CopyFileStart(const QString& SourceFile, const QString& DestFile);
  // Use: why the file of an in-use code could not be opened (the text patcher's
  // LastFileUse()).
  // OsError: the system's code of a failure to create, write or rename (1003, 1004,
  // 1006; the text patcher's LastOsError()), whose cause the message then names.
  void CopyFileError(TZTextPatcherError Error, const QString& Filename,
                     TZFileUse Use = TZFileUse::Held, int OsError = 0);
  void CopyFileProgress(qint32 Current, qint32 Total);
  void CopyFileComplete();
  void PatchFileStart(const QString& PatchFile, const QString& FileToPatch);
  void PatchFileError(TZTextPatcherError Error, const QString& Filename, qint32 LineNumber,
                      TZFileUse Use = TZFileUse::Held);
  void PatchFileProgress(qint32 Current, qint32 Total);
  void PatchFileComplete();
  void DeleteFileStart(const QString& Filename);
  void DeleteFileError(TZTextPatcherError Error, const QString& Filename,
                       TZFileUse Use = TZFileUse::Held, int OsError = 0);
  void DeleteFileComplete();
  void ReadPatchStart(const QString& PatchFile);
  void ReadPatchError(TZTextPatcherError Error, const QString& Filename, qint32 LineNumber);
  void ReadPatchProgress(qint32 Current, qint32 Total);
  void ReadPatchComplete();

  // An unforeseen input/output failure inside an action: heading and message, as
  // two error lines, so that the run ends with its error outcome.
  void UnexpectedError(const QString& Message);
  // One line of the program's own: information, or an error line (counted).
  void InfoLine(const QString& Line);
  void ErrorLine(const QString& Line);
  // Shows Label as the progress text (the start of a walk) and refreshes.
  void ShowProgress(const QString& Label);
  // The whole walk: Done of Total bytes written by the steps finished so far (the
  // walk's progress). A copy under way adds what it has copied.
  void WalkProgress(qint64 Done, qint64 Total);

  // Error lines given to the sink since the report was made (counted when the event
  // is raised; the sink may write them a little later). Read it on the thread that
  // drives the engine once the events it depends on have been raised.
  int ErrorsCount() const { return FErrorsCount.load(std::memory_order_relaxed); }
  // The message of the first error since StartRun (its file and its cause), and
  // whether it was a right that the user lacks (no right to write, a read-only file or
  // disk): what the error dialog tells. Read them where ErrorsCount is read.
  void StartRun();
  const QString& FirstError() const { return FFirstError; }
  bool FirstErrorIsPermission() const { return FFirstPermission; }

  // The progress state, for the sink's Refresh (on the sink's thread).
  const QString& ProgLabel() const { return FProgLabel; }
  qint32 CurProgress() const { return FCurProgress; }
  qint32 TotProgress() const { return FTotProgress; }
  // The whole walk's bytes, done and in all (0 of 0 before a walk).
  qint64 WalkDone() const { return FWalkDone; }
  qint64 WalkTotal() const { return FWalkTotal; }

  // A copy refreshes the bar at every KCopyRefreshEvery-th progress event only, and
  // logs its progress at most once per percent of the file, its last event always.
  static constexpr int KCopyRefreshEvery = 30;

 private:
  // Posts Work to the executor; Work owns what it uses.
  template <typename TWork>
  void Do(TWork&& Work) {
    FExecutor.Post(std::forward<TWork>(Work));
  }
  // The entries' shared steps, on the caller's thread.
  void StartLines(QString Label, QString Line);
  void Progress(const char16_t* Prefix, qint32 Current, qint32 Total);
  void Completed(const char16_t* Line);
  void ErrorLines(const char16_t* Heading, QString Message, bool Permission = false);
  void KeepFirst(const QString& Message, bool Permission);
  void Info(const QString& Line) { FSink.WriteInfo(Line); }

  TZReportSink& FSink;
  TZDirectExecutor FDirect;
  TZExecutor& FExecutor;
  QString FProgLabel;
  qint32 FCurProgress = 0;
  qint32 FTotProgress = 0;
  qint64 FWalkBase = 0;  // bytes of the steps finished
  qint64 FWalkDone = 0;
  qint64 FWalkTotal = 0;
  // The running copy's events since its start or the last refresh, and the percent
  // of its last progress line: the caller's thread's.
  int FProgressCounter = 0;
  qint64 FLoggedPercent = -1;
  std::atomic<int> FErrorsCount{0};
  bool FFirstTaken = false;
  QString FFirstError;
  bool FFirstPermission = false;
};
