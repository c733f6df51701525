/*
 * Drives TZReport with hand-made copy, patch, read and delete events and checks what arrives in a
 * TZRecordingSink: the log lines with their "I " or "E " prefix, the number of refreshes, and the
 * progress values the report keeps. Refreshes are compared as differences from a count taken after
 * the start event, so what the start itself raises does not matter. The last test raises one
 * series of events twice, through a report built without an executor and through one whose posted
 * work waits in TZDeferringExecutor, and expects the same output once that work is flushed.
 */
#include "patcher/report/ZReport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "testsupport/ZRecordingSink.h"

namespace {

TEST(ProgressLine, NumbersAsQStringNumberWritesThem) {
  // The smallest qint32 is written as -2147483647 - 1 because 2147483648 alone does not fit an
  // int, and the minus sign would apply to it only afterwards. The pairs also cover 0/0 and a
  // Current beyond its Total: the line is plain text and checks no range.
  const qint32 Cases[][2] = {
      {0, 0}, {7, 51}, {2930, 2930}, {-1, 10}, {2147483647, -2147483647 - 1}};
  for (const auto& Case : Cases)
    EXPECT_EQ(ProgressLine(u"Progression de la copie [", Case[0], Case[1]),
              QStringLiteral("Progression de la copie [%1/%2].").arg(Case[0]).arg(Case[1]));
}

TEST(FillTemplate, PlaceholdersInOrder) {
  // Values go to the placeholders from left to right, whatever their kind: 12 takes "%d", then "x"
  // takes "%s".
  EXPECT_EQ(FillTemplate(QStringLiteral("a %d b %s"), {12, QStringLiteral("x")}),
            QStringLiteral("a 12 b x"));
  // A value without a placeholder is dropped, which lets a caller pass a path to the "Inconnue"
  // text.
  EXPECT_EQ(FillTemplate(QStringLiteral("Inconnue"), {QStringLiteral("x")}),
            QStringLiteral("Inconnue"));
  // With too few values, the placeholders left over stay in the text as they are.
  EXPECT_EQ(FillTemplate(QStringLiteral("%s et %s"), {QStringLiteral("un")}),
            QStringLiteral("un et %s"));
  // A percent sign followed by a space is no placeholder: it stays, uses up no value, and "sûr"
  // still reaches the "%s".
  EXPECT_EQ(FillTemplate(QStringLiteral("100% %s"), {QStringLiteral("sûr")}),
            QStringLiteral("100% sûr"));
}

// A copy of 100 KiB in 2 KiB chunks: 51 progress events; the bar moves at the
// 30th only (never at Current == Total), and the completion empties it.
TEST(Report, CopyRefreshesAtEveryThirtiethEvent) {
  TZRecordingSink Sink;
  TZReport Report(Sink);
  Report.CopyFileStart(QStringLiteral("/d/src/a.bin"), QStringLiteral("/g/a.bin"));
  EXPECT_EQ(Report.ProgLabel(), QStringLiteral("Copie du fichier a.bin..."));
  EXPECT_EQ(Sink.Lines.back(),
            QStringLiteral("I -->Copie du fichier \"/d/src/a.bin\" vers \"/g/a.bin\"..."));
  // Counted from here so that a refresh raised by CopyFileStart is not taken for one of the
  // progress events.
  const int Start = Sink.Refreshes;
  // K runs 0, 2, ... 100, so the 30th event is K = 58; a 60th never comes, hence a single refresh.
  for (int K = 0; K <= 100; K += 2) Report.CopyFileProgress(K, 100);
  EXPECT_EQ(Sink.Refreshes - Start, 1);
  EXPECT_EQ(Sink.Lines.back(), QStringLiteral("I Progression de la copie [100/100]."));
  EXPECT_EQ(Report.CurProgress(), 100);
  Report.CopyFileComplete();
  EXPECT_EQ(Sink.Lines.back(), QStringLiteral("I <--Fin de la copie du fichier."));
  EXPECT_EQ(Report.CurProgress(), 0);
  EXPECT_EQ(Report.TotProgress(), 0);
  // The counter restarts with the next copy.
  Report.CopyFileStart(QStringLiteral("/d/b"), QStringLiteral("/g/b"));
  const int Second = Sink.Refreshes;
  // These 29 events stay below the threshold. Had the 51 events of the first copy still counted,
  // the ninth event here would be the 60th and would refresh too early.
  for (int K = 0; K < 29; ++K) Report.CopyFileProgress(K, 1000);
  EXPECT_EQ(Sink.Refreshes, Second);
  Report.CopyFileProgress(29, 1000);
  EXPECT_EQ(Sink.Refreshes, Second + 1);
}

// The log gets a copy's progress at most once per percent, and its last event always;
// the bar's refreshes are those of every event.
TEST(Report, CopyLogsItsProgressOncePerPercent) {
  struct Case {
    const char* Name;
    qint32 Total;       // KiB, one event per 2 KiB as the copy raises them
    int ExpectedLines;  // progress lines
  };
  const Case Cases[] = {
      {"4 MiB: one line per percent from 0 to 100", 4096, 101},
      {"fewer events than percents: every event", 100, 51},
      {"under 2 KiB: both its events", 1, 2},
      {"odd size: 99 % twice, the last event still logged", 4097, 101},
  };
  for (const Case& C : Cases) {
    TZRecordingSink Sink;
    TZReport Report(Sink);
    Report.CopyFileStart(QStringLiteral("/d/a"), QStringLiteral("/g/a"));
    const int Start = Sink.Refreshes;
    int Events = 0;
    // The loop has no condition because the event with K == Total must be raised before leaving.
    // std::min shortens the last step: a Total of 1 gives 0 then 1, and 4097 gives ... 4096, 4097.
    // Without it an odd Total would be stepped over and the loop would not end there.
    for (qint32 K = 0;; K = std::min(K + 2, C.Total)) {
      Report.CopyFileProgress(K, C.Total);
      ++Events;
      if (K == C.Total) break;
    }
    // The prefix up to the bracket keeps the progress lines and leaves out the "-->" line of the
    // start.
    const QStringList Progress = Sink.Lines.filter(QStringLiteral("I Progression de la copie ["));
    EXPECT_EQ(Progress.size(), C.ExpectedLines) << C.Name;
    EXPECT_EQ(Progress.back(), QStringLiteral("I Progression de la copie [%1/%1].").arg(C.Total))
        << C.Name;
    // The last event has Current == Total and never refreshes, hence Events - 1. For 4096 there
    // are 2049 events and 2048 / 30 gives 68; for 100 there are 51 events and 50 / 30 gives 1; for
    // 1 there are two events and no refresh.
    EXPECT_EQ(Sink.Refreshes - Start, (Events - 1) / TZReport::KCopyRefreshEvery) << C.Name;
    EXPECT_EQ(Report.CurProgress(), C.Total) << C.Name;
  }
}

// The whole walk's figure: the steps done, plus what the running copy has copied.
TEST(Report, TheWalksProgressAddsTheRunningCopy) {
  TZRecordingSink Sink;
  TZReport Report(Sink);
  EXPECT_EQ(Report.WalkTotal(), 0);
  // The walk counts in units 1024 times smaller than the KiB of the copy events, so 10 copied out
  // of 20 must show as 10 * 1024.
  Report.WalkProgress(0, 30 * 1024);
  Report.CopyFileStart(QStringLiteral("/d/a"), QStringLiteral("/g/a"));
  Report.CopyFileProgress(0, 20);
  Report.CopyFileProgress(10, 20);
  EXPECT_EQ(Report.WalkDone(), 10 * 1024);
  Report.CopyFileProgress(20, 20);
  Report.CopyFileComplete();
  // The finished copy now belongs to the steps done. CopyFileComplete has to clear the running
  // part first, otherwise its 20 KiB would count twice and WalkDone would give 40 * 1024.
  Report.WalkProgress(20 * 1024, 30 * 1024);
  EXPECT_EQ(Report.WalkDone(), 20 * 1024);
  Report.CopyFileStart(QStringLiteral("/d/b"), QStringLiteral("/g/b"));
  Report.CopyFileProgress(0, 10);
  Report.CopyFileProgress(10, 10);
  // 20 * 1024 from the steps plus 10 * 1024 from the second copy, which is complete but not yet
  // closed by CopyFileComplete.
  EXPECT_EQ(Report.WalkDone(), 30 * 1024);
  EXPECT_EQ(Report.WalkTotal(), 30 * 1024);
}

TEST(Report, EveryErrorWritesHeadingAndFilledTemplate) {
  TZRecordingSink Sink;
  TZReport Report(Sink);
  // The template of 2008 has a "%d" alone, so the line number must fill it and the path is not
  // shown; 6001 takes the number first and then the path.
  Report.PatchFileError(2008, QStringLiteral("/g/t.txt"), 12);
  Report.ReadPatchError(6001, QStringLiteral("/d/p.txt"), 4);
  Report.ReadPatchError(6002, QStringLiteral("/d/p.txt"), 5);
  Report.DeleteFileError(3000, QStringLiteral("/g/x"));
  // 1008 has no template, so the heading is followed by "Inconnue" without the path.
  Report.CopyFileError(1008, QStringLiteral("/g/y"));
  // Comparing the whole list checks the order as well: a heading, then its message, five times
  // over.
  EXPECT_EQ(
      Sink.Lines,
      (QStringList{
          QStringLiteral("E Une erreur a été levée durant la modification :"),
          QStringLiteral(
              "E Impossible de patcher la ligne 12.\nLes valeurs à remplacer ne correspondent pas"),
          QStringLiteral("E Une erreur a été levée durant la lecture :"),
          QStringLiteral("E Format invalide à la ligne 4 dans le fichier patch \"/d/p.txt\""),
          QStringLiteral("E Une erreur a été levée durant la lecture :"),
          QStringLiteral(
              "E Le numéro de ligne n'a pas été trouvé précédemment, la ligne 5 a été ignorée"),
          QStringLiteral("E Une erreur a été levée durant la suppression :"),
          QStringLiteral("E Impossible de supprimer le fichier \"/g/x\".\nFichier introuvable"),
          QStringLiteral("E Une erreur a été levée durant la copie :"),
          QStringLiteral("E Inconnue")}));
}

TEST(Report, PatchAndReadingRefreshAtEveryEvent) {
  TZRecordingSink Sink;
  TZReport Report(Sink);
  Report.PatchFileStart(QStringLiteral("/d/p.txt"), QStringLiteral("/g/t.txt"));
  EXPECT_EQ(
      Sink.Lines.back(),
      QStringLiteral("I -->Modification du fichier \"/g/t.txt\" avec le patch \"/d/p.txt\"..."));
  const int Start = Sink.Refreshes;
  // Unlike a copy, a patch has no threshold, and its last event (5 of 5) refreshes too.
  for (int K = 1; K <= 5; ++K) Report.PatchFileProgress(K, 5);
  EXPECT_EQ(Sink.Refreshes - Start, 5);
  EXPECT_EQ(Sink.Lines.back(), QStringLiteral("I Progression de la modification [5/5]."));
  Report.ReadPatchStart(QStringLiteral("/d/p.txt"));
  EXPECT_EQ(Report.ProgLabel(), QStringLiteral("Lecture du patch p.txt..."));
  // A total of 0 must be written as it is; the report may not divide by it.
  Report.ReadPatchProgress(1, 0);
  EXPECT_EQ(Sink.Lines.back(), QStringLiteral("I Progression de la lecture [1/0]."));
}

// Holds posted work until Flush, as the program's hand-off does while the
// user-interface thread is busy; what Run is given runs at once.
class TZDeferringExecutor final : public TZExecutor {
 public:
  // Work that was never flushed is released without being run, so a test that stops early does not
  // leak it.
  ~TZDeferringExecutor() override {
    for (const TZHeld& Held : FHeld) Held.Release(Held.Work);
  }
  // Runs the held work in the order it was posted, releasing each item after its run. The list is
  // then cleared, or the destructor would release the same pointers again. Work run here must not
  // post more: a push_back can invalidate the iterators of this loop.
  void Flush() {
    for (const TZHeld& Held : FHeld) {
      Held.Fn(Held.Work);
      Held.Release(Held.Work);
    }
    FHeld.clear();
  }
  size_t Held() const { return FHeld.size(); }

 protected:
  // Fn has finished when this returns, even while posted work is still held, so the two kinds can
  // run in another order than they were issued.
  void RunRaw(TWorkFn Fn, void* Work) override { Fn(Work); }
  void PostRaw(TWorkFn Fn, void* Work, TWorkFn Release) override {
    FHeld.push_back({Fn, Work, Release});
  }

 private:
  // From PostRaw on, the executor answers for Work and must call Release on it exactly once,
  // whether or not Fn ran.
  struct TZHeld {
    TWorkFn Fn;
    void* Work;
    TWorkFn Release;
  };
  std::vector<TZHeld> FHeld;
};

// One of every entry, each given strings that are gone before the sink sees them.
void RaiseEveryEvent(TZReport& Report) {
  // Returns a temporary that dies at the end of the calling statement. Posted work that kept a
  // reference or a view of the text instead of its own copy would read freed memory at Flush.
  const auto Gone = [](const char* Text) { return QString::fromUtf8(Text); };
  Report.ShowProgress(Gone("Démarrage de l'installation..."));
  Report.CopyFileStart(Gone("/d/src/a.bin"), Gone("/g/a.bin"));
  // 36 events, enough to pass the 30th (K = 58), so the comparison of refreshes includes one from
  // a copy.
  for (int K = 0; K <= 70; K += 2) Report.CopyFileProgress(K, 70);
  Report.CopyFileError(ZTPError::CopyWriteFailed, Gone("/g/a.bin"));
  Report.CopyFileComplete();
  Report.ReadPatchStart(Gone("/d/p.txt"));
  Report.ReadPatchProgress(1, 2);
  Report.ReadPatchError(6001, Gone("/d/p.txt"), 4);
  Report.ReadPatchComplete();
  Report.PatchFileStart(Gone("/d/p.txt"), Gone("/g/t.txt"));
  Report.PatchFileProgress(1, 2);
  Report.PatchFileError(2008, Gone("/g/t.txt"), 12);
  Report.PatchFileComplete();
  Report.DeleteFileStart(Gone("/g/old.txt"));
  Report.DeleteFileError(3001, Gone("/g/old.txt"));
  Report.DeleteFileComplete();
  Report.UnexpectedError(Gone("Disque plein"));
  Report.InfoLine(Gone("Annulation des modifications déjà faites..."));
  Report.ErrorLine(Gone("Impossible de créer le dossier \"/g/x\""));
}

// The work that the report posts owns its text: run later than the events were
// raised, it writes exactly the lines and refreshes of work run at once, and the
// error count is known as soon as the events have been raised.
TEST(Report, PostedWorkWritesTheSameLinesLater) {
  TZRecordingSink AtOnce;
  TZReport Direct(AtOnce);
  RaiseEveryEvent(Direct);

  TZRecordingSink Later;
  TZDeferringExecutor Executor;
  // Declared after its sink and its executor, the report is destroyed before them, and the
  // executor releases its work before the sink goes.
  TZReport Deferred(Later, Executor);
  RaiseEveryEvent(Deferred);
  EXPECT_TRUE(Later.Lines.isEmpty());
  EXPECT_EQ(Later.Refreshes, 0);
  EXPECT_EQ(Deferred.ProgLabel(), QString()) << "the progress state is the sink's thread's";
  EXPECT_EQ(Deferred.ErrorsCount(), Direct.ErrorsCount());
  EXPECT_EQ(Deferred.ErrorsCount(), AtOnce.Errors().size());
  // Shows that the work really was held, and that the empty sink above does not come from events
  // that were lost.
  EXPECT_GT(Executor.Held(), 0u);

  Executor.Flush();
  EXPECT_EQ(Later.Lines, AtOnce.Lines);
  EXPECT_EQ(Later.Refreshes, AtOnce.Refreshes);
  EXPECT_EQ(Deferred.ProgLabel(), Direct.ProgLabel());
}

}  // namespace
