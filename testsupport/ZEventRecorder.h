// The text patcher's events as text lines, in the order they were raised, so that a
// test compares a whole run with one list of strings.
//
// One line an event: the event's name without "On", then its arguments separated by
// one space. Codes, offsets and line numbers are written as numbers; a pair of counts
// (progress, completion) as "Current/Total"; a file as its path relative to the
// recorder's folder when it lies inside it, else as given (or, without a folder, as
// its file name); the one free text argument (the INI line of ConvertListReadError)
// between brackets, so that an empty one shows. For example:
//   CopyFileStart src dest            CopyFileProgress 2/5
//   PatchFileError 2008 t.txt 12      LoadFileError 4004 list 667
//   ConvertListReadError 5004 list.ini [FILE_1]
//   ConvertListReadComplete list.ini 3/3
//
// The recorder subscribes to all 27 events of the patcher, replacing any handler
// set before, and unsubscribes them when it is destroyed: the patcher must outlive
// it. A test that also needs an event's raw arguments wraps the recorder's handler
// after making the recorder. One thread at a time, as the patcher.
#pragma once

#include <QString>
#include <QStringList>

class TZTextPatcher;

class TZEventRecorder {
 public:
  // Files shown by their file name.
  explicit TZEventRecorder(TZTextPatcher& Patcher);
  // Files shown relative to Folder (without its separator) when they lie inside it.
  TZEventRecorder(TZTextPatcher& Patcher, const QString& Folder);
  ~TZEventRecorder();
  TZEventRecorder(const TZEventRecorder&) = delete;
  TZEventRecorder& operator=(const TZEventRecorder&) = delete;

  // The lines recorded since the recorder was made or last cleared.
  const QStringList& Lines() const { return FLines; }
  void Clear() { FLines.clear(); }

 private:
  // Sets every handler (On) or unsets them all.
  void Wire(bool On);
  QString File(const QString& Path) const;
  // Handlers by the shape of their arguments: files only; two counts; a file and two
  // counts; a code, a file and what follows.
  auto Files(const char* Name);
  auto Progress(const char* Name);
  auto FileProgress(const char* Name);
  auto Error(const char* Name);

  TZTextPatcher& FPatcher;
  QString FFolder;  // empty: file names
  QStringList FLines;
};
