#include "patcher/report/ZReport.h"

#include <algorithm>
#include <string>
#include <utility>

#include "patcher/text/ZTextPatcher.h"
#include "platform/ZOsErrorText.h"
#include "platform/ZPaths.h"

QString FillTemplate(const QString& Template, std::initializer_list<QVariant> Args) {
  QString Out;
  Out.reserve(Template.size() + 64);
  auto Next = Args.begin();
  for (qsizetype I = 0; I < Template.size(); ++I) {
    const QChar C = Template[I];
    if (C == u'%' && I + 1 < Template.size() && Next != Args.end() &&
        (Template[I + 1] == u's' || Template[I + 1] == u'd')) {
      Out += Template[I + 1] == u'd' ? QString::number(Next->toLongLong()) : Next->toString();
      ++Next;
      ++I;
    } else {
      Out += C;
    }
  }
  return Out;
}

namespace {

// Writes Value in decimal at Out and returns the end: no temporary string.
char16_t* AppendNumber(char16_t* Out, qint32 Value) {
  char16_t Digits[12];
  int Count = 0;
  quint32 Magnitude = Value < 0 ? 0u - quint32(Value) : quint32(Value);
  do {
    Digits[Count++] = char16_t(u'0' + Magnitude % 10);
    Magnitude /= 10;
  } while (Magnitude != 0);
  if (Value < 0) *Out++ = u'-';
  while (Count > 0) *Out++ = Digits[--Count];
  return Out;
}

}  // namespace

// "PREFIX[Current/Total]." in one allocation: copies write one per 2 KiB, and a patch
// one per record.
QString ProgressLine(const char16_t* Prefix, qint32 Current, qint32 Total) {
  const qsizetype PrefixSize = std::char_traits<char16_t>::length(Prefix);
  QString Line(PrefixSize + 2 * 11 + 3, Qt::Uninitialized);
  char16_t* Out = reinterpret_cast<char16_t*>(Line.data());
  Out = std::copy_n(Prefix, PrefixSize, Out);
  Out = AppendNumber(Out, Current);
  *Out++ = u'/';
  Out = AppendNumber(Out, Total);
  *Out++ = u']';
  *Out++ = u'.';
  Line.truncate(Out - reinterpret_cast<char16_t*>(Line.data()));
  return Line;
}

QString RequirementsErrorText(TZDRPatcherError Error, const QString& Filename,
                              const QStringList& Searched) {
  QString Message = DRPatcherErrorMessage(Error);
  const bool NamesAList = Error == ZDRPError::ListNotFound || Error == ZDRPError::ListDamaged;
  if (!NamesAList) return Message;
  Message = FillTemplate(Message, {FileNameOf(Filename)});
  if (Error != ZDRPError::ListNotFound || Searched.isEmpty()) return Message;
  // The folders go between the first sentence and the end of the program.
  const QString Break = QStringLiteral("\n\r");
  QString Folders = Break + SearchedFoldersHeading();
  for (const QString& Folder : Searched) Folders += Break + QStringLiteral("  ") + Folder;
  const qsizetype End = Message.indexOf(Break);
  return End < 0 ? Message + Folders : Message.insert(End, Folders);
}

TZReport::TZReport(TZReportSink& Sink) : FSink(Sink), FExecutor(FDirect) {}

TZReport::TZReport(TZReportSink& Sink, TZExecutor& Executor) : FSink(Sink), FExecutor(Executor) {}

void TZReport::Attach(TZTextPatcher& Patcher) {
  Patcher.OnCopyFileStart() = [this](TZTextPatcher*, const QString& S, const QString& D) {
    CopyFileStart(S, D);
  };
  Patcher.OnCopyFileError() = [this](TZTextPatcher* S, TZTextPatcherError E, const QString& F,
                                     qint64) {
    CopyFileError(E, F, S->LastFileUse(), S->LastOsError());
  };
  Patcher.OnCopyFileProgress() = [this](TZTextPatcher*, qint32 C, qint32 T) {
    CopyFileProgress(C, T);
  };
  Patcher.OnCopyFileComplete() = [this](TZTextPatcher*, qint32, qint32) { CopyFileComplete(); };
  Patcher.OnPatchFileStart() = [this](TZTextPatcher*, const QString& P, const QString& F) {
    PatchFileStart(P, F);
  };
  Patcher.OnPatchFileError() = [this](TZTextPatcher* S, TZTextPatcherError E, const QString& F,
                                      qint32 L) { PatchFileError(E, F, L, S->LastFileUse()); };
  Patcher.OnPatchFileProgress() = [this](TZTextPatcher*, qint32 C, qint32 T) {
    PatchFileProgress(C, T);
  };
  Patcher.OnPatchFileComplete() = [this](TZTextPatcher*, qint32, qint32) { PatchFileComplete(); };
  Patcher.OnDeleteFileStart() = [this](TZTextPatcher*, const QString& F) { DeleteFileStart(F); };
  Patcher.OnDeleteFileError() = [this](TZTextPatcher* S, TZTextPatcherError E, const QString& F) {
    DeleteFileError(E, F, S->LastFileUse(), S->LastOsError());
  };
  Patcher.OnDeleteFileComplete() = [this](TZTextPatcher*, const QString&) { DeleteFileComplete(); };
  Patcher.OnReadPatchStart() = [this](TZTextPatcher*, const QString& P) { ReadPatchStart(P); };
  Patcher.OnReadPatchError() = [this](TZTextPatcher*, TZTextPatcherError E, const QString& F,
                                      qint32 L) { ReadPatchError(E, F, L); };
  Patcher.OnReadPatchProgress() = [this](TZTextPatcher*, qint32 C, qint32 T) {
    ReadPatchProgress(C, T);
  };
  Patcher.OnReadPatchComplete() = [this](TZTextPatcher*, qint32, qint32) { ReadPatchComplete(); };
}

// Each entry formats its lines on the caller's thread and posts what the sink's thread
// does with them: the work owns copies of everything it uses.

// --- copy

void TZReport::CopyFileStart(const QString& SourceFile, const QString& DestFile) {
  FProgressCounter = 0;
  FLoggedPercent = -1;
  Do([this,
      Label = FillTemplate(QStringLiteral("Copie du fichier %s..."), {FileNameOf(SourceFile)}),
      Line = FillTemplate(QStringLiteral("-->Copie du fichier \"%s\" vers \"%s\"..."),
                          {SourceFile, DestFile})] {
    FProgLabel = Label;
    Info(Line);
    FSink.Refresh();
  });
}

namespace {

// The message of a failure to create, write, rename or delete, with its cause.
QString WithCause(QString Message, TZTextPatcherError Error, int OsError) {
  const bool Writing = Error == ZTPError::CopyTempNotCreated ||
                       Error == ZTPError::CopyWriteFailed || Error == ZTPError::CopyRenameFailed ||
                       Error == ZTPError::DeleteFailed;
  if (!Writing || OsError == 0) return Message;
  return Message + QStringLiteral(".\n") + OsCauseSentence(OsError);
}

// The refusal is a right that the user lacks, which no other way of installing mends.
bool IsPermission(TZFileUse Use, int OsError) {
  if (Use == TZFileUse::Denied || Use == TZFileUse::ReadOnlyVolume || Use == TZFileUse::ReadOnly)
    return true;
  const TZOsCause Cause = OsCause(OsError);
  return OsError != 0 && (Cause == TZOsCause::AccessDenied || Cause == TZOsCause::ReadOnlyVolume);
}

}  // namespace

void TZReport::CopyFileError(TZTextPatcherError Error, const QString& Filename, TZFileUse Use,
                             int OsError) {
  ErrorLines(
      u"Une erreur a été levée durant la copie :",
      WithCause(FillTemplate(TextPatcherErrorMessage(Error, Use), {Filename}), Error, OsError),
      IsPermission(Use, OsError));
}

// A copy raises one event per 2 KiB: the bar follows it at every KCopyRefreshEvery-th
// event, the log at most once per percent of the file (and always at its last event),
// and an event that does neither posts nothing. The counts are kept here, on the
// caller's thread, which raises every event of a copy in order.
void TZReport::CopyFileProgress(qint32 Current, qint32 Total) {
  ++FProgressCounter;
  const bool Last = Current >= Total;
  const bool RefreshBar = !Last && FProgressCounter >= KCopyRefreshEvery;
  if (RefreshBar) FProgressCounter = 0;
  const qint64 Percent = Total > 0 ? qint64(Current) * 100 / Total : 100;
  const bool LogLine = Last || Percent != FLoggedPercent;
  if (LogLine) FLoggedPercent = Percent;
  if (!LogLine && !RefreshBar) return;
  Do([this, Current, Total, RefreshBar,
      Line = LogLine ? ProgressLine(u"Progression de la copie [", Current, Total) : QString()] {
    FCurProgress = Current;
    FTotProgress = Total;
    if (FWalkTotal > 0) FWalkDone = std::min(FWalkBase + qint64(Current) * 1024, FWalkTotal);
    if (!Line.isEmpty()) Info(Line);
    if (RefreshBar) FSink.Refresh();
  });
}

void TZReport::CopyFileComplete() { Completed(u"<--Fin de la copie du fichier."); }

// --- patch

void TZReport::PatchFileStart(const QString& PatchFile, const QString& FileToPatch) {
  StartLines(
      FillTemplate(QStringLiteral("Modification du fichier %s..."), {FileNameOf(FileToPatch)}),
      FillTemplate(QStringLiteral("-->Modification du fichier \"%s\" avec le patch \"%s\"..."),
                   {FileToPatch, PatchFile}));
}

void TZReport::PatchFileError(TZTextPatcherError Error, const QString& Filename, qint32 LineNumber,
                              TZFileUse Use) {
  const QString Template = TextPatcherErrorMessage(Error, Use);
  const bool ByLine =
      Error == ZTPError::PatchLineOutOfRange || Error == ZTPError::PatchLineMismatch;
  ErrorLines(u"Une erreur a été levée durant la modification :",
             ByLine ? FillTemplate(Template, {LineNumber}) : FillTemplate(Template, {Filename}),
             IsPermission(Use, 0));
}

void TZReport::PatchFileProgress(qint32 Current, qint32 Total) {
  Progress(u"Progression de la modification [", Current, Total);
}

void TZReport::PatchFileComplete() { Completed(u"<--Fin de la modification du fichier."); }

// --- delete

void TZReport::DeleteFileStart(const QString& Filename) {
  StartLines(FillTemplate(QStringLiteral("Suppression du fichier %s..."), {FileNameOf(Filename)}),
             FillTemplate(QStringLiteral("-->Suppression du fichier \"%s\"..."), {Filename}));
}

void TZReport::DeleteFileError(TZTextPatcherError Error, const QString& Filename, TZFileUse Use,
                               int OsError) {
  ErrorLines(
      u"Une erreur a été levée durant la suppression :",
      WithCause(FillTemplate(TextPatcherErrorMessage(Error, Use), {Filename}), Error, OsError),
      IsPermission(Use, OsError));
}

void TZReport::DeleteFileComplete() { Completed(u"<--Fin de la suppression du fichier."); }

// --- reading a patch

void TZReport::ReadPatchStart(const QString& PatchFile) {
  StartLines(FillTemplate(QStringLiteral("Lecture du patch %s..."), {FileNameOf(PatchFile)}),
             FillTemplate(QStringLiteral("-->Lecture du patch \"%s\"..."), {PatchFile}));
}

void TZReport::ReadPatchError(TZTextPatcherError Error, const QString& Filename,
                              qint32 LineNumber) {
  const QString Template = TextPatcherErrorMessage(Error);
  QString Message;
  if (Error == ZTPError::PatchLineNumberInvalid)
    Message = FillTemplate(Template, {LineNumber, Filename});
  else if (Error == ZTPError::PatchTextBeforeLineNumber)
    Message = FillTemplate(Template, {LineNumber});
  else
    Message = FillTemplate(Template, {Filename});
  ErrorLines(u"Une erreur a été levée durant la lecture :", Message);
}

void TZReport::ReadPatchProgress(qint32 Current, qint32 Total) {
  Progress(u"Progression de la lecture [", Current, Total);
}

void TZReport::ReadPatchComplete() { Completed(u"<--Fin de la lecture du patch."); }

// --- the program's own entries

void TZReport::UnexpectedError(const QString& Message) {
  ErrorLines(u"Une erreur inattendue a été levée :", Message);
}

// The work may run after the caller's line is gone: it keeps its own copy.
void TZReport::InfoLine(const QString& Line) {
  Do([this, Line] { Info(Line); });
}

void TZReport::ErrorLine(const QString& Line) {
  FErrorsCount.fetch_add(1, std::memory_order_relaxed);
  KeepFirst(Line, false);
  Do([this, Line] { FSink.WriteError(Line); });
}

void TZReport::WalkProgress(qint64 Done, qint64 Total) {
  Do([this, Done, Total] {
    FWalkBase = Done;
    FWalkDone = Done;
    FWalkTotal = Total;
    FSink.Refresh();
  });
}

void TZReport::ShowProgress(const QString& Label) {
  Do([this, Label] {
    FProgLabel = Label;
    FSink.Refresh();
  });
}

// --- shared steps

void TZReport::StartLines(QString Label, QString Line) {
  Do([this, Label = std::move(Label), Line = std::move(Line)] {
    FProgLabel = Label;
    Info(Line);
    FSink.Refresh();
  });
}

void TZReport::Progress(const char16_t* Prefix, qint32 Current, qint32 Total) {
  Do([this, Current, Total, Line = ProgressLine(Prefix, Current, Total)] {
    FCurProgress = Current;
    FTotProgress = Total;
    Info(Line);
    FSink.Refresh();
  });
}

void TZReport::Completed(const char16_t* Line) {
  Do([this, Line] {
    Info(QString::fromUtf16(Line));
    FCurProgress = 0;
    FTotProgress = 0;
    FSink.Refresh();
  });
}

// Counted here, on the thread that raises the events and reads the count; the lines
// follow on the sink's thread.
void TZReport::ErrorLines(const char16_t* Heading, QString Message, bool Permission) {
  FErrorsCount.fetch_add(2, std::memory_order_relaxed);
  KeepFirst(Message, Permission);
  Do([this, Heading, Message = std::move(Message)] {
    FSink.WriteError(QString::fromUtf16(Heading));
    FSink.WriteError(Message);
  });
}

void TZReport::StartRun() {
  FFirstTaken = false;
  FFirstError.clear();
  FFirstPermission = false;
}

void TZReport::KeepFirst(const QString& Message, bool Permission) {
  if (FFirstTaken) return;
  FFirstTaken = true;
  FFirstError = Message;
  FFirstPermission = Permission;
}
