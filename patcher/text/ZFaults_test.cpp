// Fault injection for the operations that change the game folder: Copy, Delete and
// Patch's write-back. Each operation first runs cleanly under a recording file
// system; then each recorded call fails in turn, once with each of disk full,
// input/output error and permission refused, and the test checks what a player
// would see and what stays on disk:
//  - the outcome is a code of the operation's family or the engine's exception,
//    never silence, unless the failed call is one the operation may lose (the
//    best-effort folder sync, the removal of an access probe) and it still succeeds;
//  - the game file is byte for byte as before the run, or complete, never cut;
//    after a reported failure it is as before;
//  - no temporary file is left, except the complete copy that 1005 and 1006 keep
//    under its temporary name;
//  - the log gets the heading and message of the code, or the engine's I/O message
//    naming the failed call's file.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <cerrno>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>

#include "patcher/report/ZReport.h"
#include "patcher/text/ZTextPatcher.h"
#include "testsupport/ZFaultSweep.h"
#include "testsupport/ZRecordingSink.h"
#include "testsupport/ZTestUtil.h"

namespace {

struct TZOutcome {
  bool Threw = false;
  QString Exception;  // EZFileError::Message()
  TZTextPatcherError Code = 0;
  QStringList Errors;  // error lines of the log
};

// Runs Op on a fresh patcher with the report attached, as the program's handlers
// are; an escaping EZFileError is logged the way an action logs it.
TZOutcome Run(const std::function<void(TZTextPatcher&)>& Op) {
  TZTextPatcher Patcher;
  Patcher.SetBufferSize(2048);
  TZRecordingSink Sink;
  TZReport Report(Sink);
  Report.Attach(Patcher);
  TZOutcome Out;
  try {
    Op(Patcher);
  } catch (const EZFileError& E) {
    Out.Threw = true;
    Out.Exception = E.Message();
    Report.UnexpectedError(E.Message());
  }
  Out.Code = Patcher.LastError();
  Out.Errors = Sink.Errors();
  return Out;
}

// One scenario: how to lay out its files, the operation, and the judge of each run.
struct TZScenario {
  const char* Name;
  std::function<void(const QString& Dir)> Prepare;
  std::function<void(TZTextPatcher&, const QString& Dir)> Op;
  // Checks one faulty run; Call names the failed call for the messages.
  std::function<void(const QString& Dir, const TZOutcome&, const std::string& Call)> Judge;
};

// Runs the scenario cleanly, then fails each recorded call with disk full,
// input/output error and permission refused, and each open once more as "in use" (a
// sharing violation, another program holding the file); a failing write puts half of
// its bytes on disk first. Each run gets a folder of its own.
void FailEachCall(const TZScenario& S) {
  std::optional<QTemporaryDir> Dir;
  TZOutcome Out;
  TZFaultSweep Sweep(
      [&] {
        Dir.emplace();
        S.Prepare(Dir->path());
      },
      [&] {
        Out = Run([&](TZTextPatcher& P) { S.Op(P, Dir->path()); });
        return Out.Threw  ? std::string("exception")
               : Out.Code ? std::to_string(Out.Code)
                          : std::string("ok");
      });
  ASSERT_FALSE(Sweep.Record().empty());
  ASSERT_FALSE(Out.Threw) << S.Name << ": " << Out.Exception.toStdString();
  ASSERT_EQ(Out.Code, 0) << S.Name;
  const TZSweepResult Result = Sweep.FailEach([&](const TZSweepRun& Faulty) {
    S.Judge(Dir->path(), Out, std::string(S.Name) + ", " + Faulty.Describe());
  });
  EXPECT_EQ(Result.Unfired, std::vector<std::string>()) << S.Name;
  // The figures that docs/robustness.md quotes.
  std::fputs(Result.Figures(S.Name).c_str(), stdout);
}

// The log lines of a failure: the code's heading and message, or the I/O message. The
// message's first line names File; its second line gives the cause, which depends on
// the fault (a full disk, a missing right, another program's hold).
void ExpectErrorLines(const TZOutcome& Out, const char16_t* Heading, const QString& File,
                      const std::string& Call) {
  ASSERT_EQ(Out.Errors.size(), 2) << Call;
  if (Out.Threw) {
    EXPECT_EQ(Out.Errors[0], QStringLiteral("Une erreur inattendue a été levée :")) << Call;
    EXPECT_EQ(Out.Errors[1], Out.Exception) << Call;
    EXPECT_TRUE(Out.Exception.startsWith(QStringLiteral("Erreur d'entrée/sortie")) ||
                Out.Exception.startsWith(QStringLiteral("Le disque est plein")))
        << Call;
    return;
  }
  EXPECT_EQ(Out.Errors[0], QString::fromUtf16(Heading)) << Call;
  const QString Message = TextPatcherErrorMessage(Out.Code);
  const QString FirstLine = FillTemplate(Message.left(Message.indexOf(u'\n')), {File});
  EXPECT_TRUE(Out.Errors[1].startsWith(FirstLine))
      << Call << ": " << Out.Errors[1].toStdString() << " / " << FirstLine.toStdString();
  // A cause that the program knows is named (the fault sweep injects ENOSPC and EACCES).
  const bool Writing = Out.Code == 1003 || Out.Code == 1004 || Out.Code == 1006 || Out.Code == 3002;
  if (Writing && Call.find("code 28") != std::string::npos) {
    EXPECT_TRUE(Out.Errors[1].endsWith(QStringLiteral("Le disque est plein."))) << Call;
  }
}

const QByteArray KOld = "old destination\r\n";

QByteArray BigSource() {
  QByteArray Data;
  for (int I = 0; Data.size() < 200 * 1024 + 77; ++I) Data += QByteArray::number(I) + ' ';
  return Data;
}

QString In(const QString& Dir, const char* Name) {
  return QDir(Dir).filePath(QString::fromLatin1(Name));
}

// The files of Dir's game folder other than those named.
QStringList Others(const QString& Dir, const QStringList& Known) {
  QStringList Rest;
  for (const QString& F : FilesBelow(In(Dir, "game")))
    if (!Known.contains(F)) Rest << F;
  return Rest;
}

void JudgeCopy(const QString& Dir, const TZOutcome& Out, const std::string& Call,
               bool DestExisted) {
  const QString Dest = In(Dir, "game/materials/logo.vtf");
  const bool Failed = Out.Threw || Out.Code != 0;
  const QStringList Extra = Others(Dir, {QStringLiteral("materials/logo.vtf")});
  if (!Failed) {
    EXPECT_EQ(ReadFileBytes(Dest), BigSource()) << Call;
    EXPECT_TRUE(Extra.isEmpty()) << Call << ": " << Extra.join(' ').toStdString();
    EXPECT_TRUE(Out.Errors.isEmpty()) << Call;
    return;
  }
  EXPECT_TRUE(Out.Threw || (Out.Code >= 1000 && Out.Code <= 1006)) << Call << ": " << Out.Code;
  // The destination as it was: old bytes, or still absent.
  if (DestExisted)
    EXPECT_EQ(ReadFileBytes(Dest), KOld) << Call;
  else
    EXPECT_FALSE(QFileInfo::exists(Dest)) << Call;
  // 1005 and 1006 keep the complete copy under its temporary name; nothing else stays.
  if (!Out.Threw && (Out.Code == 1005 || Out.Code == 1006)) {
    ASSERT_EQ(Extra.size(), 1) << Call;
    EXPECT_EQ(ReadFileBytes(In(Dir, "game/") + Extra[0]), BigSource()) << Call;
  } else {
    EXPECT_TRUE(Extra.isEmpty()) << Call << ": " << Extra.join(' ').toStdString();
  }
  const QString Source = In(Dir, "data/materials/logo.vtf");
  // The player is told of the game file, never of the hidden name it is copied under.
  const QString File = Out.Code <= 1002 ? Source : Dest;
  ExpectErrorLines(Out, u"Une erreur a été levée durant la copie :", File, Call);
}

TEST(Faults, CopyOverAnExistingDestination) {
  FailEachCall({"copy over",
                [](const QString& Dir) {
                  QDir(Dir).mkpath(QStringLiteral("data/materials"));
                  QDir(Dir).mkpath(QStringLiteral("game/materials"));
                  WriteFileBytes(In(Dir, "data/materials/logo.vtf"), BigSource());
                  WriteFileBytes(In(Dir, "game/materials/logo.vtf"), KOld);
                },
                [](TZTextPatcher& P, const QString& Dir) {
                  P.Copy(In(Dir, "data/materials/logo.vtf"), In(Dir, "game/materials/logo.vtf"));
                },
                [](const QString& Dir, const TZOutcome& Out, const std::string& Call) {
                  JudgeCopy(Dir, Out, Call, true);
                }});
}

TEST(Faults, CopyToANewDestination) {
  FailEachCall({"copy new",
                [](const QString& Dir) {
                  QDir(Dir).mkpath(QStringLiteral("data/materials"));
                  QDir(Dir).mkpath(QStringLiteral("game/materials"));
                  WriteFileBytes(In(Dir, "data/materials/logo.vtf"), BigSource());
                },
                [](TZTextPatcher& P, const QString& Dir) {
                  P.Copy(In(Dir, "data/materials/logo.vtf"), In(Dir, "game/materials/logo.vtf"));
                },
                [](const QString& Dir, const TZOutcome& Out, const std::string& Call) {
                  JudgeCopy(Dir, Out, Call, false);
                }});
}

TEST(Faults, Delete) {
  FailEachCall(
      {"delete",
       [](const QString& Dir) {
         QDir(Dir).mkpath(QStringLiteral("game/materials"));
         WriteFileBytes(In(Dir, "game/materials/logo.vtf"), KOld);
       },
       [](TZTextPatcher& P, const QString& Dir) { P.Delete(In(Dir, "game/materials/logo.vtf")); },
       [](const QString& Dir, const TZOutcome& Out, const std::string& Call) {
         const QString File = In(Dir, "game/materials/logo.vtf");
         if (!Out.Threw && Out.Code == 0) {
           EXPECT_FALSE(QFileInfo::exists(File)) << Call;
           return;
         }
         EXPECT_TRUE(Out.Threw || (Out.Code >= 3000 && Out.Code <= 3002)) << Call;
         EXPECT_EQ(ReadFileBytes(File), KOld) << Call;
         EXPECT_EQ(FilesBelow(In(Dir, "game")), QStringList{QStringLiteral("materials/logo.vtf")})
             << Call;
         ExpectErrorLines(Out, u"Une erreur a été levée durant la suppression :", File, Call);
       }});
}

// A UTF-16 target with a mark, so that the write-back goes through the encoder too.
const QString KTarget = QStringLiteral("\"lang\"\r\n{\r\n\"Quit\"\t\"Quit\"\r\n}\r\n");
const QString KPatched = QStringLiteral("\"lang\"\r\n{\r\n\"Quit\"\t\"Quitter l'œuvre\"\r\n}\r\n");

QByteArray Utf16(const QString& Text) {
  QByteArray Bytes("\xff\xfe", 2);
  Bytes.append(reinterpret_cast<const char*>(Text.utf16()), Text.size() * 2);
  return Bytes;
}

TEST(Faults, PatchWriteBack) {
  FailEachCall({"patch",
                [](const QString& Dir) {
                  QDir(Dir).mkpath(QStringLiteral("data"));
                  QDir(Dir).mkpath(QStringLiteral("game/resource"));
                  WriteFileBytes(In(Dir, "data/lang.patch"),
                                 ">1\r\n@3\r\n-\"Quit\"\t\"Quit\"\r\n+\"Quit\"\t\"Quitter "
                                 "l'\x9C"
                                 "uvre\"\r\n\\\r\n");
                  WriteFileBytes(In(Dir, "game/resource/lang.txt"), Utf16(KTarget));
                },
                [](TZTextPatcher& P, const QString& Dir) {
                  P.Patch(In(Dir, "data/lang.patch"), In(Dir, "game/resource/lang.txt"));
                },
                [](const QString& Dir, const TZOutcome& Out, const std::string& Call) {
                  const QString Target = In(Dir, "game/resource/lang.txt");
                  const QStringList Extra = Others(Dir, {QStringLiteral("resource/lang.txt")});
                  EXPECT_TRUE(Extra.isEmpty()) << Call << ": " << Extra.join(' ').toStdString();
                  if (!Out.Threw && Out.Code == 0) {
                    EXPECT_EQ(ReadFileBytes(Target), Utf16(KPatched)) << Call;
                    return;
                  }
                  EXPECT_TRUE(Out.Threw || (Out.Code >= 2000 && Out.Code <= 2006)) << Call;
                  EXPECT_EQ(ReadFileBytes(Target), Utf16(KTarget)) << Call;
                  const QString File = Out.Code == 2001 || Out.Code == 2003 || Out.Code == 2005
                                           ? Target
                                           : In(Dir, "data/lang.patch");
                  ExpectErrorLines(Out, u"Une erreur a été levée durant la modification :", File,
                                   Call);
                }});
}

}  // namespace
