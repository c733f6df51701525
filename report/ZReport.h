// What the engine's events become for the user: log lines, the progress label and
// the progress bar's figures. Widget-free, so that the installer's main window and
// zelt-pack write exactly the same lines from one place.
//
// TZReport keeps the progress state (label text, current and total, the copy's
// refresh counter) and hands its output to a TZReportSink: information and error
// lines, and refresh requests. Each handler method matches one event of the text
// patcher; Attach() subscribes them all when events and sink live on one thread.
#pragma once

#include "patcher/text/UConst.h"

#include <QString>
#include <QVariant>

#include <initializer_list>

class TZTextPatcher;

class TZReportSink {
 public:
  virtual ~TZReportSink() = default;
  virtual void WriteInfo(const QString& Line) = 0;
  virtual void WriteError(const QString& Line) = 0;
  // The label and the bar should show ProgLabel(), CurProgress() and TotProgress().
  virtual void Refresh() = 0;
};

// Fills "%s" (text) and "%d" (decimal integer) placeholders in order; arguments
// beyond the template's placeholders are ignored, placeholders beyond the
// arguments stay as they are.
QString FillTemplate(const QString& Template, std::initializer_list<QVariant> Args);
// "Progression de la copie [" and the like, followed by "Current/Total].".
QString ProgressLine(const char16_t* Prefix, qint32 Current, qint32 Total);
// The part of a path after its last folder separator or drive colon.
QString FileNameOf(const QString& Path);

class TZReport {
 public:
  explicit TZReport(TZReportSink& Sink) : FSink(Sink) {}

  // Subscribes the fifteen handlers below to Patcher's copy, patch, delete and
  // patch-reading events (the sink is then called on the patcher's thread).
  void Attach(TZTextPatcher& Patcher);

  void CopyFileStart(const QString& SourceFile, const QString& DestFile);
  void CopyFileError(TZTextPatcherError Error, const QString& Filename);
  void CopyFileProgress(qint32 Current, qint32 Total);
  void CopyFileComplete();
  void PatchFileStart(const QString& PatchFile, const QString& FileToPatch);
  void PatchFileError(TZTextPatcherError Error, const QString& Filename, qint32 LineNumber);
  void PatchFileProgress(qint32 Current, qint32 Total);
  void PatchFileComplete();
  void DeleteFileStart(const QString& Filename);
  void DeleteFileError(TZTextPatcherError Error, const QString& Filename);
  void DeleteFileComplete();
  void ReadPatchStart(const QString& PatchFile);
  void ReadPatchError(TZTextPatcherError Error, const QString& Filename, qint32 LineNumber);
  void ReadPatchProgress(qint32 Current, qint32 Total);
  void ReadPatchComplete();

  // An unforeseen input/output failure inside an action: heading and message, as
  // two error lines, so that the run ends with its error outcome.
  void UnexpectedError(const QString& Message);

  const QString& ProgLabel() const { return FProgLabel; }
  qint32 CurProgress() const { return FCurProgress; }
  qint32 TotProgress() const { return FTotProgress; }

  // A copy refreshes the bar at every KCopyRefreshEvery-th progress event only.
  static constexpr int KCopyRefreshEvery = 30;

 private:
  void Progress(const char16_t* Prefix, qint32 Current, qint32 Total);
  void Completed(const char16_t* Line);
  void ErrorLines(const char16_t* Heading, const QString& Message);

  TZReportSink& FSink;
  QString FProgLabel;
  qint32 FCurProgress = 0;
  qint32 FTotProgress = 0;
  int FProgressCounter = 0;
};
