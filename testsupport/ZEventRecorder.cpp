/*
 * Turns the events of a TZTextPatcher into text lines appended to FLines. Wire assigns a handler
 * to each event it lists, built by the factory that fits the event's arguments, and the destructor
 * runs the same list to unset them. The handlers capture the recorder, so the patcher refers to it
 * for as long as they are set. File shortens the paths on their way into a line.
 */
#include "testsupport/ZEventRecorder.h"

#include <QDir>

#include "patcher/text/ZTextPatcher.h"
#include "platform/ZPaths.h"

namespace {

// The last argument of an error event: an offset or a line number, or a line of text.
QString Where(qint64 Number) { return QString::number(Number); }
QString Where(const QString& Text) { return u'[' + Text + u']'; }

QString Counts(qint32 Current, qint32 Total) {
  return QString::number(Current) + u'/' + QString::number(Total);
}

// Sets Event to Handler, or unsets it.
template <typename TEvent, typename THandler>
void Set(TEvent& Event, const THandler& Handler, bool On) {
  // Both arms of the conditional need one type, hence the explicit TEvent(Handler); a default-made
  // TEvent is the unset state.
  Event = On ? TEvent(Handler) : TEvent();
}

}  // namespace

TZEventRecorder::TZEventRecorder(TZTextPatcher& Patcher) : FPatcher(Patcher) { Wire(true); }

TZEventRecorder::TZEventRecorder(TZTextPatcher& Patcher, const QString& Folder)
    : FPatcher(Patcher), FFolder(Folder) {
  // "/g//" becomes "/g"; a lone "/" is kept, since an emptied FFolder would make File show bare
  // file names.
  while (FFolder.size() > 1 && (FFolder.endsWith(u'/') || FFolder.endsWith(QDir::separator())))
    FFolder.chop(1);
  Wire(true);
}

TZEventRecorder::~TZEventRecorder() { Wire(false); }

QString TZEventRecorder::File(const QString& Path) const {
  if (FFolder.isEmpty()) return FileNameOf(Path);
  // The length test comes first because it makes the index FFolder.size() valid. The separator
  // test keeps siblings out: with folder "/g", "/g/src" gives "src", but "/gx/src" and "/g" itself
  // stay as given.
  const bool Inside = Path.size() > FFolder.size() && Path.startsWith(FFolder) &&
                      (Path[FFolder.size()] == u'/' || Path[FFolder.size()] == QDir::separator());
  return Inside ? Path.mid(FFolder.size() + 1) : Path;
}

// The handlers, by the shape of their arguments.
auto TZEventRecorder::Files(const char* Name) {
  // The handler keeps Name as a bare pointer, so the text must outlive it; Wire passes string
  // literals.
  return [this, Name](TZTextPatcher*, const auto&... Paths) {
    QString Line = QString::fromLatin1(Name);
    ((Line += u' ' + File(Paths)), ...);
    FLines << Line;
  };
}

auto TZEventRecorder::Progress(const char* Name) {
  return [this, Name](TZTextPatcher*, qint32 Current, qint32 Total) {
    FLines << QString::fromLatin1(Name) + u' ' + Counts(Current, Total);
  };
}

auto TZEventRecorder::FileProgress(const char* Name) {
  return [this, Name](TZTextPatcher*, const QString& Path, qint32 Current, qint32 Total) {
    FLines << QString::fromLatin1(Name) + u' ' + File(Path) + u' ' + Counts(Current, Total);
  };
}

auto TZEventRecorder::Error(const char* Name) {
  return [this, Name](TZTextPatcher*, TZTextPatcherError Code, const QString& Path,
                      const auto&... Rest) {
    // Rest may be empty, and the line then ends with the path. Otherwise the type of each value
    // picks the Where overload.
    QString Line = QString::fromLatin1(Name) + u' ' + QString::number(Code) + u' ' + File(Path);
    ((Line += u' ' + Where(Rest)), ...);
    FLines << Line;
  };
}

// One line an event, so that none is forgotten and each is named as its accessor.
#define ZREC_EVENT(Event, Shape) Set(FPatcher.On##Event(), Shape(#Event), On)

void TZEventRecorder::Wire(bool On) {
  ZREC_EVENT(CopyFileStart, Files);
  ZREC_EVENT(CopyFileError, Error);
  ZREC_EVENT(CopyFileProgress, Progress);
  ZREC_EVENT(CopyFileComplete, Progress);
  ZREC_EVENT(PatchFileStart, Files);
  ZREC_EVENT(PatchFileError, Error);
  ZREC_EVENT(PatchFileProgress, Progress);
  ZREC_EVENT(PatchFileComplete, Progress);
  ZREC_EVENT(DeleteFileStart, Files);
  ZREC_EVENT(DeleteFileError, Error);
  ZREC_EVENT(DeleteFileComplete, Files);
  ZREC_EVENT(LoadFileStart, Files);
  ZREC_EVENT(LoadFileError, Error);
  ZREC_EVENT(LoadFileProgress, Progress);
  ZREC_EVENT(LoadFileComplete, Progress);
  ZREC_EVENT(ConvertListReadStart, Files);
  ZREC_EVENT(ConvertListReadError, Error);
  ZREC_EVENT(ConvertListReadProgress, Progress);
  // Here the path precedes the counts, unlike CopyFileComplete, which has counts alone.
  ZREC_EVENT(ConvertListReadComplete, FileProgress);
  ZREC_EVENT(ConvertListWriteStart, Files);
  ZREC_EVENT(ConvertListWriteError, Error);
  ZREC_EVENT(ConvertListWriteProgress, Progress);
  ZREC_EVENT(ConvertListWriteComplete, FileProgress);
  ZREC_EVENT(ReadPatchStart, Files);
  ZREC_EVENT(ReadPatchError, Error);
  ZREC_EVENT(ReadPatchProgress, Progress);
  ZREC_EVENT(ReadPatchComplete, Progress);
}

#undef ZREC_EVENT
