// Patch and its reading step, through the real file system in a scoped temporary
// folder, with the events recorded as text in the order they were raised.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "patcher/text/ZTextFile.h"
#include "patcher/text/ZTextPatcher.h"
#include "platform/ZTestFiles.h"
#include "testsupport/ZEventRecorder.h"
#include "testsupport/ZFaultFileSystem.h"
#include "testsupport/ZTestUtil.h"

namespace {

// The size is passed explicitly because the data may hold NUL bytes; a QByteArray built from the
// bare pointer would end at the first one.
QByteArray Bytes(const char* Data, std::size_t Size) {
  return QByteArray(Data, static_cast<qsizetype>(Size));
}
// sizeof counts the closing NUL of the literal, so one is taken off: B("a\n") is 2 bytes and B("")
// is 0. The argument must be a string literal, since sizeof of a pointer would give the size of
// the pointer. Literals are split where a digit or hex letter follows an escape, as in "\0" "1":
// written together, "\01" would be a single octal escape.
#define B(Literal) Bytes(Literal, sizeof(Literal) - 1)

// Each test builds its own fixture, so each gets a fresh folder and a patcher without earlier
// errors. Tests that need another file system install it only around Run(), after Write() has put
// both files in place.
class PatchFixture {
 public:
  QString PatchPath() const { return Dir.filePath(QStringLiteral("p.txt")); }
  QString TargetPath() const { return Dir.filePath(QStringLiteral("t.txt")); }

  void Write(const QByteArray& Patch, const QByteArray& Target) {
    WriteFileBytes(PatchPath(), Patch);
    WriteFileBytes(TargetPath(), Target);
  }
  // The call is synchronous here: the tests look at events, target and last error right after it
  // returns.
  void Run() { Patcher.Patch(PatchPath(), TargetPath()); }
  QByteArray Target() const { return ReadFileBytes(TargetPath()); }

  QTemporaryDir Dir;
  TZTextPatcher Patcher;
  // Must stay the last member: its initialiser uses Patcher and Dir, and members are built in the
  // order of declaration. The folder's path is handed over, while the expected events name the
  // files without it.
  TZEventRecorder Events{Patcher, Dir.path()};
};

// ---------------------------------------------------------------------------
// Patch files and targets that both exist and are free: reading rules, matching,
// write-back.

struct TZPatchCase {
  const char* Name;
  QByteArray Patch;
  QByteArray Target;
  // The complete list in order, so an additional, absent or misplaced event fails the case.
  QStringList Events;
  QByteArray Result;  // the target's bytes afterwards
  TZTextPatcherError LastError;
};

// GoogleTest finds this overload by the type of its argument and prints the case's name when a
// test fails, in place of the raw contents of the struct.
void PrintTo(const TZPatchCase& Case, std::ostream* Out) { *Out << Case.Name; }

class PatchTest : public ::testing::TestWithParam<TZPatchCase> {};

TEST_P(PatchTest, EventsAndResult) {
  const TZPatchCase& Case = GetParam();
  PatchFixture F;
  F.Write(Case.Patch, Case.Target);
  F.Run();
  EXPECT_EQ(F.Events.Lines(), Case.Events);
  EXPECT_EQ(F.Target().toHex(' '), Case.Result.toHex(' '));
  EXPECT_EQ(F.Patcher.LastError(), Case.LastError);
  EXPECT_EQ(FilesBelow(F.Dir.path()), (QStringList{"p.txt", "t.txt"}));
}

// The events of a run that read N records announced as A, then replaced R of them.
QStringList ReadEvents(int Records, int Announced) {
  // Builds only the reading half of the expected list; the cases append the PatchFile events
  // themselves. ReadEvents(1, 7) gives "ReadPatchStart p.txt", "ReadPatchProgress 1/7" and
  // "ReadPatchComplete 1/7": a record counts when it is closed, whatever total the header
  // announced.
  QStringList Events{"ReadPatchStart p.txt"};
  for (int I = 1; I <= Records; ++I)
    Events << QStringLiteral("ReadPatchProgress %1/%2").arg(I).arg(Announced);
  // Without a closed record there is no completion event. The run then goes from the start, or
  // from the reading errors, straight to 2006.
  if (Records > 0) Events << QStringLiteral("ReadPatchComplete %1/%2").arg(Records).arg(Announced);
  return Events;
}

// Ten lines put the upper limit between two records: @11 is refused with 2007, @10 is the last
// line and is replaced. This constant and the next must stay above KPatchCases, which copies them
// during static initialisation, in order of definition.
const QByteArray KTen = B("l1\r\nl2\r\nl3\r\nl4\r\nl5\r\nl6\r\nl7\r\nl8\r\nl9\r\nl10\r\n");
// A header without the mark, or with nothing after it, stops the reading: 6000 is followed at once
// by the critical 2006. ">abc" differs, as it also reports 6000 but reads on with an announced
// count of 0.
const QStringList KNoRecord = {"ReadPatchStart p.txt", "ReadPatchError 6000 p.txt -1",
                               "PatchFileError 2006 p.txt -1"};

// A record names a line counted from 1 (@), its old text (-) and new text (+), and ends at a
// backslash. Old text is compared without regard to case, but blanks count. Records work on the
// lines as earlier ones left them: in TwoRecordsForOneLineChain "A" becomes "b", which matches
// "-B" and becomes "c". Once PatchFileStart is raised, the whole target is written back with CR LF
// after each line, even if nothing matched: "a\nb" becomes "a\r\nb\r\n". A run that ends with 2006
// leaves the bare LF, which is how the expected bytes tell the two apart.
const TZPatchCase KPatchCases[] = {
    {"OneRecord", B(">1\n@2\n-Quit\n+Quitter\n\\\n"), B("a\r\nQuit\r\nb\r\n"),
     ReadEvents(1, 1) + QStringList{"PatchFileStart p.txt t.txt", "PatchFileProgress 1/1",
                                    "PatchFileComplete 1/1"},
     B("a\r\nQuitter\r\nb\r\n"), 0},
    {"CaseDiffersStillMatches", B(">1\n@1\n-QUIT the GAME\n+Quitter\n\\"), B("quit The game\n"),
     ReadEvents(1, 1) + QStringList{"PatchFileStart p.txt t.txt", "PatchFileProgress 1/1",
                                    "PatchFileComplete 1/1"},
     B("Quitter\r\n"), 0},
    {"TrailingBlankInOldTextDoesNotMatch", B(">1\n@1\n-Quit \n+Quitter\n\\\n"), B("Quit\n"),
     ReadEvents(1, 1) + QStringList{"PatchFileStart p.txt t.txt", "PatchFileError 2008 t.txt 1",
                                    "PatchFileComplete 0/1"},
     B("Quit\r\n"), 2008},
    {"TrailingBlankInTargetDoesNotMatch", B(">1\n@1\n-Quit\n+Quitter\n\\\n"), B("Quit \n"),
     ReadEvents(1, 1) + QStringList{"PatchFileStart p.txt t.txt", "PatchFileError 2008 t.txt 1",
                                    "PatchFileComplete 0/1"},
     B("Quit \r\n"), 2008},
    // Leading blanks before the marks are skipped; blanks after "-" and "+" are text.
    {"BlanksAroundMarks", B(">1\n  @ 2 \n\t- Quit\n +  Quitter \n   \\ trailing comment\n"),
     B("x\n Quit\n"),
     ReadEvents(1, 1) + QStringList{"PatchFileStart p.txt t.txt", "PatchFileProgress 1/1",
                                    "PatchFileComplete 1/1"},
     B("x\r\n  Quitter \r\n"), 0},
    {"NewBeforeOldAndLaterLinesReplaceEarlier", B(">1\n@9\n+first\n@1\n-wrong\n+Neu\n-Alt\n\\\n"),
     B("alt\n"),
     ReadEvents(1, 1) + QStringList{"PatchFileStart p.txt t.txt", "PatchFileProgress 1/1",
                                    "PatchFileComplete 1/1"},
     B("Neu\r\n"), 0},
    {"NoNewLineEmptiesTheLine", B(">1\n@2\n-b\n\\\n"), B("a\nb\nc"),
     ReadEvents(1, 1) + QStringList{"PatchFileStart p.txt t.txt", "PatchFileProgress 1/1",
                                    "PatchFileComplete 1/1"},
     B("a\r\n\r\nc\r\n"), 0},
    {"NoOldLineMatchesAnEmptyLine", B(">2\n@2\n+filled\n\\\n@1\n+x\n\\\n"), B("a\n\n"),
     ReadEvents(2, 2) + QStringList{"PatchFileStart p.txt t.txt", "PatchFileProgress 1/2",
                                    "PatchFileError 2008 t.txt 1", "PatchFileComplete 1/2"},
     B("a\r\nfilled\r\n"), 2008},
    {"TwoRecordsForOneLineChain", B(">2\n@1\n-a\n+b\n\\\n@1\n-B\n+c\n\\\n"), B("A\n"),
     ReadEvents(2, 2) + QStringList{"PatchFileStart p.txt t.txt", "PatchFileProgress 1/2",
                                    "PatchFileProgress 2/2", "PatchFileComplete 2/2"},
     B("c\r\n"), 0},
    {"SecondRecordNamingTheOldTextFails", B(">2\n@1\n-a\n+b\n\\\n@1\n-a\n+c\n\\\n"), B("a\n"),
     ReadEvents(2, 2) + QStringList{"PatchFileStart p.txt t.txt", "PatchFileProgress 1/2",
                                    "PatchFileError 2008 t.txt 1", "PatchFileComplete 1/2"},
     B("b\r\n"), 2008},
    {"OutOfRangeRecordsAreSkipped", B(">3\n@0\n\\\n@11\n-x\n\\\n@10\n-L10\n+ten\n\\\n"), KTen,
     ReadEvents(3, 3) + QStringList{"PatchFileStart p.txt t.txt", "PatchFileError 2007 t.txt 0",
                                    "PatchFileError 2007 t.txt 11", "PatchFileProgress 1/3",
                                    "PatchFileComplete 1/3"},
     B("l1\r\nl2\r\nl3\r\nl4\r\nl5\r\nl6\r\nl7\r\nl8\r\nl9\r\nten\r\n"), 2007},
    {"NegativeLineNumber", B(">1\n@-5\n\\\n"), B("a\n"),
     ReadEvents(1, 1) + QStringList{"PatchFileStart p.txt t.txt", "PatchFileError 2007 t.txt -5",
                                    "PatchFileComplete 0/1"},
     B("a\r\n"), 2007},
    {"NothingReplacedStillWritesBack", B(">1\n@1\n-zzz\n\\\n"), B("a\nb"),
     ReadEvents(1, 1) + QStringList{"PatchFileStart p.txt t.txt", "PatchFileError 2008 t.txt 1",
                                    "PatchFileComplete 0/1"},
     B("a\r\nb\r\n"), 2008},
    // The announced count only feeds progress.
    {"AnnouncedCountDiffers", B(">  7 \n@1\n-a\n+b\n\\\n"), B("a\n"),
     ReadEvents(1, 7) + QStringList{"PatchFileStart p.txt t.txt", "PatchFileProgress 1/1",
                                    "PatchFileComplete 1/1"},
     B("b\r\n"), 0},
    // A non-critical reading error stays the last error of a run that then went well.
    {"HeaderWithLettersStillApplies", B(">abc\n@1\n-a\n+b\n\\\n"), B("a\n"),
     QStringList{"ReadPatchStart p.txt", "ReadPatchError 6000 p.txt -1", "ReadPatchProgress 1/0",
                 "ReadPatchComplete 1/0", "PatchFileStart p.txt t.txt", "PatchFileProgress 1/1",
                 "PatchFileComplete 1/1"},
     B("b\r\n"), 6000},
    {"HeaderWithBlanksAround", B("  >2\t\n@1\n-a\n+b\n\\\n"), B("a\n"),
     ReadEvents(1, 2) + QStringList{"PatchFileStart p.txt t.txt", "PatchFileProgress 1/1",
                                    "PatchFileComplete 1/1"},
     B("b\r\n"), 0},
    {"EmptyPatch", B(""), B("a\n"), KNoRecord, B("a\n"), 2006},
    {"BlankFirstLine", B("\n>1\n@1\n-a\n+b\n\\\n"), B("a\n"), KNoRecord, B("a\n"), 2006},
    {"HeaderIsOnlyTheMark", B(" > \n@1\n-a\n+b\n\\\n"), B("a\n"), KNoRecord, B("a\n"), 2006},
    {"HeaderWithoutMark", B("1\n@1\n-a\n+b\n\\\n"), B("a\n"), KNoRecord, B("a\n"), 2006},
    {"OnlyComments", B(">1\nfree text\n# more\n"), B("a\n"),
     QStringList{"ReadPatchStart p.txt", "PatchFileError 2006 p.txt -1"}, B("a\n"), 2006},
    {"UnclosedRecordIsDropped", B(">2\n@1\n-a\n+b\n\\\n@1\n-b\n+c\n"), B("a\n"),
     ReadEvents(1, 2) + QStringList{"PatchFileStart p.txt t.txt", "PatchFileProgress 1/1",
                                    "PatchFileComplete 1/1"},
     B("b\r\n"), 0},
    // Positions count from 0 with the header as 0; blank lines count too.
    {"BadLineNumberLines", B(">2\n@\n\n@abc\n@99999999999\n@1\n-a\n+b\n\\\n"), B("a\n"),
     QStringList{"ReadPatchStart p.txt", "ReadPatchError 6001 p.txt 1",
                 "ReadPatchError 6001 p.txt 3", "ReadPatchError 6001 p.txt 4",
                 "ReadPatchProgress 1/2", "ReadPatchComplete 1/2", "PatchFileStart p.txt t.txt",
                 "PatchFileProgress 1/1", "PatchFileComplete 1/1"},
     B("b\r\n"), 6001},
    {"TextBeforeLineNumber", B(">1\n-a\n+b\n\\\n@1\n-a\n+b\n\\\n"), B("a\n"),
     QStringList{"ReadPatchStart p.txt", "ReadPatchError 6002 p.txt 1",
                 "ReadPatchError 6002 p.txt 2", "ReadPatchProgress 1/1", "ReadPatchComplete 1/1",
                 "PatchFileStart p.txt t.txt", "PatchFileProgress 1/1", "PatchFileComplete 1/1"},
     B("b\r\n"), 6002},
    // "@-1" takes the line number away again: its texts are refused, its end ignored.
    {"MinusOneClearsTheLineNumber", B(">1\n@3\n@-1\n-a\n\\\n"), B("a\n"),
     QStringList{"ReadPatchStart p.txt", "ReadPatchError 6002 p.txt 3",
                 "PatchFileError 2006 p.txt -1"},
     B("a\n"), 2006},
};

// The case name becomes part of the test name, so it must be unique within its table and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Patch, PatchTest, ::testing::ValuesIn(KPatchCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// ---------------------------------------------------------------------------
// Encodings of the patch file and of the target.

struct TZEncodingCase {
  const char* Name;
  QByteArray Patch;
  QByteArray Target;
  // The target's own encoding and byte order mark, whatever the encoding of the patch file.
  QByteArray Result;
};

void PrintTo(const TZEncodingCase& Case, std::ostream* Out) { *Out << Case.Name; }

class PatchEncodingTest : public ::testing::TestWithParam<TZEncodingCase> {};

TEST_P(PatchEncodingTest, WritesBackInTheTargetEncoding) {
  const TZEncodingCase& Case = GetParam();
  PatchFixture F;
  F.Write(Case.Patch, Case.Target);
  F.Run();
  EXPECT_EQ(F.Target().toHex(' '), Case.Result.toHex(' '));
  // The events are added to the failure message because this test does not compare them otherwise.
  EXPECT_EQ(F.Patcher.LastError(), 0) << F.Events.Lines().join(QStringLiteral("; ")).toStdString();
}

// Text passes from the patch's encoding to the target's. In Utf8PatchAnsiTarget, C3 A9 becomes the
// single byte E9, while C4 81 has no ANSI counterpart and becomes "?". In AnsiPatchUtf16BeTarget,
// 9C becomes 01 53, and a lone CR ends a line in both files. Line ends are written in the target's
// encoding too, so a UTF-16LE file gets 0D 00 0A 00. In NulInTargetKeepsItsEnd, "c" is the last
// line and gets CR LF; the bytes from the NUL on follow unchanged, with their bare LF.
const TZEncodingCase KEncodingCases[] = {
    {"AnsiPatchAnsiTarget", B(">1\n@2\n-\xc9t\xe9\n+\xe9t\xe9 \x80\n\\\n"), B("x\n\xe9T\xc9\n"),
     B("x\r\n\xe9t\xe9 \x80\r\n")},
    {"Utf8PatchAnsiTarget", B("\xEF\xBB\xBF>1\n@1\n-Quit\n+Quitter \xC3\xA9 \xC4\x81\n\\\n"),
     B("quit"), B("Quitter \xe9 ?\r\n")},
    {"Utf16LePatchUtf16LeTarget",
     B("\xFF\xFE>\0"
       "1\0\n\0@\0"
       "1\0\n\0-\0\xC9\0\n\0+\0\xE9\0\n\0\\\0"),
     B("\xFF\xFE\xE9\0\n\0z\0"), B("\xFF\xFE\xE9\0\r\0\n\0z\0\r\0\n\0")},
    {"AnsiPatchUtf16BeTarget", B(">1\r@2\r-b\r+\x9c\r\\\r"), B("\xFE\xFF\0a\0\r\0b"),
     B("\xFE\xFF\0a\0\r\0\n\x01\x53\0\r\0\n")},
    {"Utf16BePatchUtf8Target",
     B("\xFE\xFF\0>\0"
       "1\0\r\0\n\0@\0"
       "1\0\r\0\n\0-\0a\0\r\0\n\0+\x01\x53\0\r\0\n\0\\"),
     B("\xEF\xBB\xBF"
       "A\r\nrest"),
     B("\xEF\xBB\xBF\xC5\x93\r\nrest\r\n")},
    // The patch file ends at its NUL: the record after it is never read.
    {"NulEndsThePatch", B(">2\n@1\n-a\n+b\n\\\n\0@1\n-b\n+c\n\\\n"), B("a\n"), B("b\r\n")},
    // A target with an embedded NUL keeps everything from the NUL on.
    {"NulInTargetKeepsItsEnd", B(">1\n@1\n-a\n+b\n\\\n"), B("a\nc\0d\ne"), B("b\r\nc\r\n\0d\ne")},
};

INSTANTIATE_TEST_SUITE_P(Patch, PatchEncodingTest, ::testing::ValuesIn(KEncodingCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// ---------------------------------------------------------------------------
// Checks before anything is read: each ends the run with its critical code.

struct TZCheckCase {
  const char* Name;
  // Codes come in pairs, the even one for the patch file and the odd one for the target: 2000 and
  // 2001 missing, 2002 and 2003 in use, 2004 and 2005 not to be opened.
  TZTextPatcherError Code;
  bool OnPatch;  // the event names the patch file (else the file to patch)
  // Brings the fixture into the state the check must catch; may return a descriptor
  // to hold open during the run (-1 for none).
  int (*Setup)(PatchFixture& F, TZFaultFileSystem& Faults);
  // Why the file is in use, for the in-use codes.
  TZFileUse Use = TZFileUse::Free;
};

// A read-only descriptor is enough to make the file count as held, even though it belongs to the
// same process. The caller has to close it after the run.
int HoldOpen(const QString& Path) { return ::open(QFile::encodeName(Path).constData(), O_RDONLY); }

// One byte beyond the largest text read whole, as a sparse file after its own bytes.
int Swell(const QString& Path) {
  QFile File(Path);
  EXPECT_TRUE(File.resize(KTextFileLimit + 1));
  return -1;
}

// The first bytes and the size of a file, which may be too large to read whole here.
QByteArray Glimpse(const QString& Path) {
  QFile File(Path);
  if (!File.open(QIODevice::ReadOnly)) return QByteArray();
  return File.read(4096) + '/' + QByteArray::number(File.size());
}

const TZCheckCase KCheckCases[] = {
    {"PatchMissing", 2000, true,
     [](PatchFixture& F, TZFaultFileSystem&) {
       QFile::remove(F.PatchPath());
       return -1;
     }},
    {"PatchIsAFolder", 2000, true,
     [](PatchFixture& F, TZFaultFileSystem&) {
       // The file has to go first, because mkdir fails on a name already taken. A folder of that
       // name must not pass for a patch file.
       QFile::remove(F.PatchPath());
       QDir(F.Dir.path()).mkdir(QStringLiteral("p.txt"));
       return -1;
     }},
    {"TargetMissing", 2001, false,
     [](PatchFixture& F, TZFaultFileSystem&) {
       QFile::remove(F.TargetPath());
       return -1;
     }},
    {"PatchHeldByAnother", 2002, true,
     [](PatchFixture& F, TZFaultFileSystem&) { return HoldOpen(F.PatchPath()); }, TZFileUse::Held},
    {"TargetHeldByAnother", 2003, false,
     [](PatchFixture& F, TZFaultFileSystem&) { return HoldOpen(F.TargetPath()); }, TZFileUse::Held},
    // The read-only attribute counts as in use, for root too; the reason is kept.
    {"TargetReadOnly", 2003, false,
     [](PatchFixture& F, TZFaultFileSystem&) {
       // Leaves no write permission bit at all, which is what the file system layer takes for the
       // read-only attribute on POSIX.
       QFile::setPermissions(F.TargetPath(), QFile::ReadOwner | QFile::ReadGroup);
       return -1;
     },
     TZFileUse::ReadOnly},
    // The in-use probe passes, the exclusive opening that follows fails.
    {"PatchCannotBeOpened", 2004, true,
     [](PatchFixture& F, TZFaultFileSystem& Faults) {
       // The file stays on disk and unheld, so the checks for 2000 and 2002 pass and only the
       // opening can fail.
       Faults.Inject({TZFileOp::Open, F.PatchPath(), 1, 1, 13});
       return -1;
     }},
    {"TargetCannotBeOpened", 2005, false,
     [](PatchFixture& F, TZFaultFileSystem& Faults) {
       Faults.Inject({TZFileOp::Open, F.TargetPath(), 1, 1, 13});
       return -1;
     }},
    // Beyond any text of the game: refused by its size, never read.
    {"TargetBeyondTheTextLimit", 2009, false,
     [](PatchFixture& F, TZFaultFileSystem&) { return Swell(F.TargetPath()); }},
    {"PatchBeyondTheTextLimit", 2010, true,
     [](PatchFixture& F, TZFaultFileSystem&) { return Swell(F.PatchPath()); }},
};

void PrintTo(const TZCheckCase& Case, std::ostream* Out) { *Out << Case.Name; }

class PatchCheckTest : public ::testing::TestWithParam<TZCheckCase> {};

TEST_P(PatchCheckTest, EndsWithTheCodeBeforeReading) {
  const TZCheckCase& Case = GetParam();
  // The operation, then its check alone (before an installation's first change): the
  // same code on the same file, nothing read, nothing changed.
  for (const bool Check : {false, true}) {
    SCOPED_TRACE(Check ? "CheckPatch" : "Patch");
    PatchFixture F;
    F.Write(B(">1\n@1\n-a\n+b\n\\\n"), B("a\n"));
    TZFaultFileSystem Faults;
    const int Held = Case.Setup(F, Faults);
    const QByteArray Before = Glimpse(F.TargetPath());
    {
      TZScopedFileSystem Scope(Faults);
      if (Check)
        EXPECT_FALSE(F.Patcher.CheckPatch(F.PatchPath(), F.TargetPath()));
      else
        F.Run();
    }
    if (Held >= 0) ::close(Held);
    const QString File = Case.OnPatch ? QStringLiteral("p.txt") : QStringLiteral("t.txt");
    EXPECT_EQ(F.Events.Lines(),
              QStringList{QStringLiteral("PatchFileError %1 %2 -1").arg(Case.Code).arg(File)});
    EXPECT_EQ(F.Patcher.LastError(), Case.Code);
    if (Case.Use != TZFileUse::Free) {
      EXPECT_EQ(F.Patcher.LastFileUse(), Case.Use);
    }
    EXPECT_EQ(Glimpse(F.TargetPath()), Before);
    for (const TZFileCall& Call : Faults.Calls())
      EXPECT_NE(Call.Op, TZFileOp::Read) << "read " << Call.Path.toStdString();
  }
}

INSTANTIATE_TEST_SUITE_P(Patch, PatchCheckTest, ::testing::ValuesIn(KCheckCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// ---------------------------------------------------------------------------
// Unforeseen failures while reading or writing back: an exception, the target as
// it was, no temporary file left.

struct TZFailureCase {
  const char* Name;
  TZFileOp Op;
  const char* PathPart;  // "t.txt": the target and its temporary file; ".tmp": the temporary only
  bool Partial;
  // False for both reading cases: the event comes only after the patch and the target have been
  // read, so failures in the write-back find it already raised.
  bool Started;  // OnPatchFileStart was raised before the failure
};

// The write-back fills a temporary file and renames it over the target. A failure at any step
// listed here must therefore leave the old target whole.
const TZFailureCase KFailureCases[] = {
    {"ReadingThePatch", TZFileOp::Read, "p.txt", false, false},
    {"ReadingTheTarget", TZFileOp::Read, "t.txt", false, false},
    {"CreatingTheTemporary", TZFileOp::Create, ".tmp", false, true},
    {"WritingHalfway", TZFileOp::Write, ".tmp", true, true},
    {"Flushing", TZFileOp::Flush, ".tmp", false, true},
    {"Closing", TZFileOp::Close, ".tmp", false, true},
    {"KeepingPermissions", TZFileOp::CopyPermissions, ".tmp", false, true},
    {"Renaming", TZFileOp::Rename, "t.txt", false, true},
};

void PrintTo(const TZFailureCase& Case, std::ostream* Out) { *Out << Case.Name; }

class PatchFailureTest : public ::testing::TestWithParam<TZFailureCase> {};

TEST_P(PatchFailureTest, ThrowsAndLeavesTheTargetAsItWas) {
  const TZFailureCase& Case = GetParam();
  PatchFixture F;
  QByteArray Target;
  for (int I = 0; I < 40000; ++I) Target += "line " + QByteArray::number(I) + "\n";  // > one chunk
  F.Write(B(">1\n@1\n-line 0\n+first\n\\\n"), Target);
  TZFaultFileSystem Faults;
  TZFault Fault;
  Fault.Op = Case.Op;
  Fault.PathPart = QString::fromLatin1(Case.PathPart);
  Fault.Partial = Case.Partial;
  Fault.Code = KOsDiskFull;
  Faults.Inject(Fault);
  {
    TZScopedFileSystem Scope(Faults);
    EXPECT_THROW(F.Run(), EZFileError);
  }
  EXPECT_EQ(Faults.InjectedCount(), 1);
  EXPECT_TRUE(F.Target() == Target);
  EXPECT_EQ(FilesBelow(F.Dir.path()), (QStringList{"p.txt", "t.txt"}));
  EXPECT_EQ(F.Events.Lines().contains(QStringLiteral("PatchFileStart p.txt t.txt")), Case.Started);
  EXPECT_FALSE(!F.Events.Lines().isEmpty() &&
               F.Events.Lines().last().startsWith(QStringLiteral("PatchFileComplete")));
  EXPECT_EQ(F.Patcher.LastError(), 0);
}

INSTANTIATE_TEST_SUITE_P(Patch, PatchFailureTest, ::testing::ValuesIn(KFailureCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST(PatchWriteBack, KeepsPermissionsAndNeverWritesThePatchFile) {
  PatchFixture F;
  const QByteArray Patch = B(">1\n@1\n-a\n+b\n\\\n");
  F.Write(Patch, B("a\n"));
  // The target is replaced by a newly created file, so its permissions survive only if the
  // write-back copies them.
  QFile::setPermissions(F.TargetPath(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
  ASSERT_TRUE(SetKeptAttribute(F.TargetPath()));
  // Read back instead of reusing the flags set above, because Qt also reports the rights of the
  // current user.
  const QFile::Permissions Mode = QFile::permissions(F.TargetPath());
  F.Run();
  EXPECT_EQ(F.Target(), B("b\r\n"));
  EXPECT_EQ(QFile::permissions(F.TargetPath()), Mode);
  EXPECT_TRUE(HasKeptAttribute(F.TargetPath()));
  EXPECT_EQ(ReadFileBytes(F.PatchPath()), Patch);
}

TEST(PatchWriteBack, ALinkedTargetIsPatchedThroughTheLink) {
  PatchFixture F;
  F.Write(B(">1\n@1\n-a\n+b\n\\\n"), B("a\n"));
  const QString Link = F.Dir.filePath(QStringLiteral("link.txt"));
  // Creating links can be refused by the platform or the account; that says nothing about the
  // patcher, so the test is skipped.
  if (!MakeSymbolicLink(F.TargetPath(), Link)) GTEST_SKIP() << "no symbolic links to be had here";
  // Calls the patcher directly, as Run() would pass the target's real path.
  F.Patcher.Patch(F.PatchPath(), Link);
  EXPECT_EQ(F.Target(), B("b\r\n"));
  // A rename onto the link's own name would have put a regular file in its place and left the real
  // target unpatched.
  EXPECT_TRUE(QFileInfo(Link).isSymbolicLink());
}

TEST(PatchWriteBack, KeepsNothingBetweenRuns) {
  PatchFixture F;
  F.Write(B(">1\n@1\n-a\n+b\n\\\n"), B("a\n"));
  F.Run();
  // A second run finds the new text and reports the mismatch, leaving the file alone.
  F.Events.Clear();
  F.Run();
  EXPECT_TRUE(F.Events.Lines().contains(QStringLiteral("PatchFileError 2008 t.txt 1")));
  EXPECT_EQ(F.Target(), B("b\r\n"));
}

}  // namespace
