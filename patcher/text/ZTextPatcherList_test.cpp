// Load and Convert through the engine: events in order, codes, and lists damaged in
// every way a file can be.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QTemporaryDir>

#include "patcher/text/ZListFormat.h"
#include "patcher/text/ZTextPatcher.h"
#include "testsupport/ZEventRecorder.h"
#include "testsupport/ZFaultFileSystem.h"
#include "testsupport/ZFaultSweep.h"
#include "testsupport/ZTestUtil.h"
#include "util/ZAtomicFile.h"

namespace {

// The signature is 26 characters long, and the header stores that number in a byte of its own in
// front of the text. The offsets 28, 29 and 667 used throughout these tests all depend on this
// length.
const QByteArray KSign = "(ZELT:DRX10:LISTE:FICHIER)";

// One entry as stored: tag, file, patch file, then the three digests.
QByteArray Entry(const QByteArray& Tag, const QByteArray& File, const QByteArray& Patch = "null") {
  // A field has a fixed width: one length byte, the text, then zeros up to the capacity, so "$A"
  // with capacity 2 takes 3 bytes. The text must not be longer than the capacity, or the fields
  // behind it would no longer sit at their offsets.
  auto Field = [](const QByteArray& Text, int Capacity) {
    return char(Text.size()) + Text + QByteArray(Capacity - Text.size(), '\0');
  };
  // An entry takes 3 + 256 + 256 + 3 * 41 = 638 bytes. With a header of 29 bytes, entry N starts
  // at 29 + 638 * N, which gives the offsets 29 and 667 in the expected errors.
  return Field(Tag, 2) + Field(File, 255) + Field(Patch, 255) + Field(QByteArray(40, '1'), 40) +
         Field("null", 40) + Field("null", 40);
}

// Builds version, signature length, signature and count: 1 + 1 + 26 + 1 = 29 bytes with the usual
// signature, the count being the byte at offset 28. Count is only what the list announces; tests
// pass a number that differs from the entries that follow.
QByteArray Header(quint8 Count, const QByteArray& Sign = KSign, quint8 Version = 1) {
  // The inner parentheses matter: without them the two char values would be added as numbers, 1 +
  // 26 = 27, instead of being joined as two bytes.
  return char(Version) + (char(Sign.size()) + Sign) + char(Count);
}

// Bytes is taken by value, so the damaged list is a separate one and the caller's entry stays
// usable for the next case. Offset must lie inside the array.
QByteArray With(QByteArray Bytes, int Offset, quint8 Value) {
  Bytes[Offset] = char(Value);
  return Bytes;
}

// Each test gets its own folder and patcher, but within a test the patcher is reused from call to
// call. Its loaded list and last error therefore carry over, which some tests rely on.
class ListTest : public ::testing::Test {
 protected:
  static QString Name(const QString& Path) { return Path.section(u'/', -1); }
  QString Path(const char* Name) const { return Dir.filePath(QString::fromLatin1(Name)); }
  // The codes of the error events, with their offsets for 4004.
  QStringList Errors() const { return Events.Lines().filter("Error "); }
  // The recorder is cleared just before the call, so the events seen afterwards belong to this
  // load alone. The patcher is not reset, so a refused list can be checked against the one loaded
  // before it.
  void Load(const QByteArray& Bytes) {
    WriteFileBytes(Path("list"), Bytes);
    Events.Clear();
    P.Load(Path("list"));
  }
  // Only the INI file is written here. The destination "list" stays as the test left it, so a
  // refusal can be checked against old content or against no file at all.
  void Convert(const QByteArray& Ini) {
    WriteFileBytes(Path("list.ini"), Ini);
    Events.Clear();
    P.Convert(Path("list.ini"), Path("list"));
  }

  QTemporaryDir Dir;
  TZTextPatcher P;
  // Built from P, so it must stay declared after it: members are constructed in the order of their
  // declaration.
  TZEventRecorder Events{P};
};

// Lists that the tests did not write through Convert, and lists damaged anywhere.
// Every case names what is wrong, the errors it must give and the entries that stay.
struct TZLoadCase {
  const char* What;
  QByteArray Bytes;
  // The exact error events in their order; the code in the last one is also the expected
  // LastError.
  QStringList Errors;
  // The entries expected in FileHeaders. It is not compared when the header is refused with 4003,
  // because the list from an earlier case is then still in place.
  int Loaded;
};

QList<TZLoadCase> LoadCases() {
  // Length bytes within an entry sit at 0 (tag), 3 (file), 259 (patch file), 515, 556 and 597 (the
  // three digests). The cases below overwrite these to give a length its field cannot hold.
  const QByteArray A = Entry("$A", "bin\\a.dll"), P = Entry("$P", "cfg\\b.txt", "b.patch");
  // 29 + 2 * 638 = 1305 bytes, with the entries at 29 and 667. The cases that cut or alter it
  // count from these positions; offset 1, for example, is the signature's length byte.
  const QByteArray Two = Header(2) + A + P;
  return {
      {"two valid entries", Two, {}, 2},
      {"signature in lower case", Header(2, KSign.toLower()) + A + P, {}, 2},
      {"version 7", Header(2, KSign, 7) + A + P, {}, 2},
      {"bytes after the last entry are ignored", Two + "trailing", {}, 2},
      {"empty file", "", {"LoadFileError 4003 list -1"}, 0},
      {"20 bytes: signature cut", Two.first(20), {"LoadFileError 4003 list -1"}, 0},
      {"28 bytes: no count, which reads as 0", Two.first(28), {}, 0},
      {"one entry of two announced", Two.first(29 + 638), {"LoadFileError 4004 list 667"}, 1},
      {"header alone announcing two",
       Two.first(29),
       {"LoadFileError 4004 list 29", "LoadFileError 4004 list 667"},
       0},
      {"cut inside the first entry",
       Two.first(29 + 300),
       {"LoadFileError 4004 list 29", "LoadFileError 4004 list 667"},
       0},
      {"cut one byte before the end",
       Two.first(Two.size() - 1),
       {"LoadFileError 4004 list 667"},
       1},
      {"signature length 25", With(Two, 1, 25), {"LoadFileError 4003 list -1"}, 0},
      {"signature length 27", With(Two, 1, 27), {"LoadFileError 4003 list -1"}, 0},
      {"signature length 255", With(Two, 1, 255), {"LoadFileError 4003 list -1"}, 0},
      {"another signature",
       Header(2, "(ZELT:DRX10:LISTE:FICHIEX)") + A + P,
       {"LoadFileError 4003 list -1"},
       0},
      {"tag length 3, above its capacity",
       Header(2) + With(A, 0, 3) + P,
       {"LoadFileError 4004 list 29"},
       1},
      {"tag length 255", Header(2) + A + With(P, 0, 255), {"LoadFileError 4004 list 667"}, 1},
      {"file digest length 41",
       Header(2) + With(A, 515, 41) + P,
       {"LoadFileError 4004 list 29"},
       1},
      {"patch digest length 255",
       Header(2) + With(A, 556, 255) + P,
       {"LoadFileError 4004 list 29"},
       1},
      {"patched digest length 41",
       Header(2) + A + With(P, 597, 41),
       {"LoadFileError 4004 list 667"},
       1},
      {"file length 255 (its capacity)", Header(1) + With(A, 3, 255), {}, 1},
      {"tags in lower case", Header(2) + Entry("$a", "x") + Entry("$d", "y"), {}, 2},
      {"unknown tag", Header(2) + Entry("$X", "x") + A, {"LoadFileError 4004 list 29"}, 1},
      {"tag -1 (the INI default)", Header(1) + Entry("-1", "x"), {"LoadFileError 4004 list 29"}, 0},
      {"empty tag", Header(1) + Entry("", "x"), {"LoadFileError 4004 list 29"}, 0},
      {"file \"null\"", Header(2) + Entry("$A", "null") + A, {"LoadFileError 4004 list 29"}, 1},
      {"file \"NULL\" is a name", Header(1) + Entry("$A", "NULL"), {}, 1},
      {"tag length 1 hides the second letter",
       Header(1) + With(A, 0, 1),
       {"LoadFileError 4004 list 29"},
       0},
  };
}

TEST_F(ListTest, LoadsListsWrittenElsewhereAndDamagedOnes) {
  for (const TZLoadCase& Case : LoadCases()) {
    Load(Case.Bytes);
    EXPECT_EQ(Errors(), Case.Errors) << Case.What;
    // A refused header leaves the previous case's entries in the patcher and gives no completion
    // event, so the count and the last event can only be compared when the header was accepted.
    const bool HeaderOk = !Errors().contains("LoadFileError 4003 list -1");
    if (HeaderOk) {
      EXPECT_EQ(P.FileHeaders().size(), Case.Loaded) << Case.What;
      EXPECT_EQ(Events.Lines().last(),
                QString("LoadFileComplete %1/%2").arg(Case.Loaded).arg(P.MainHeader().FilesCnt))
          << Case.What;
    }
    // The second word of an error line is its code: "LoadFileError 4004 list 667" gives 4004. A
    // valid list that follows a damaged one must give 0, so the error may not survive from one
    // load to the next.
    EXPECT_EQ(P.LastError(),
              Case.Errors.isEmpty() ? 0 : Case.Errors.last().section(u' ', 1, 1).toInt())
        << Case.What;
  }
}

TEST_F(ListTest, LoadEventsInOrder) {
  // The middle entry has an unknown tag. It is reported at 29 + 638 = 667 and still followed by a
  // progress event, but the figure stays at 1 because progress counts the accepted entries.
  Load(Header(3) + Entry("$A", "a") + Entry("$Q", "b") + Entry("$p", "c"));
  EXPECT_EQ(Events.Lines(), (QStringList{"LoadFileStart list", "LoadFileProgress 1/3",
                                         "LoadFileError 4004 list 667", "LoadFileProgress 1/3",
                                         "LoadFileProgress 2/3", "LoadFileComplete 2/3"}));
  ASSERT_EQ(P.FileHeaders().size(), 2);
  EXPECT_EQ(P.FileHeaders()[1].Tag.Bytes(), "$p");
  // The third stored entry is at index 1: accepted entries are kept without a gap, so an index
  // here is not the position in the file. FilesCnt keeps the announced 3.
  EXPECT_EQ(P.FileHeaders()[1].FFile.Bytes(), "c");
  EXPECT_EQ(P.MainHeader().Sign.Bytes(), KSign);
  EXPECT_EQ(P.MainHeader().FilesCnt, 3);
}

TEST_F(ListTest, AnnouncedEntriesMissingFromTheFile) {
  Load(Header(255));
  EXPECT_EQ(Errors().size(), 255);
  // The last of 255 entries has index 254, so its offset is 29 + 638 * 254 = 162081. It is worked
  // out from the index, since the file itself ends at 29.
  EXPECT_EQ(Errors().last(), QString("LoadFileError 4004 list %1").arg(29 + 638 * 254));
  EXPECT_EQ(Events.Lines().last(), "LoadFileComplete 0/255");
}

// The list cut after every byte: never more than the file holds is read (the
// AddressSanitizer build checks the bounds) and each lost entry is reported.
TEST_F(ListTest, ListCutAnywhere) {
  const QByteArray Two = Header(2) + Entry("$A", "a") + Entry("$D", "b");
  for (int Size = 0; Size <= Two.size(); ++Size) {
    Load(Two.first(Size));
    // Version, length byte and signature take 1 + 1 + 26 = 28 bytes; anything shorter cannot hold
    // the whole signature.
    if (Size < 28) {
      EXPECT_EQ(Errors(), QStringList{"LoadFileError 4003 list -1"}) << Size;
      continue;
    }
    // Whole entries behind the header: 666 bytes give 0, 667 give 1, 1304 still give 1 and 1305
    // give 2. At 28 bytes the count itself is cut off and reads as 0, so nothing is announced and
    // nothing is lost.
    const int Whole = Size < 29 ? 0 : std::min(2, (Size - 29) / 638);
    const int Announced = Size < 29 ? 0 : 2;
    EXPECT_EQ(P.FileHeaders().size(), Whole) << Size;
    EXPECT_EQ(Errors().size(), Announced - Whole) << Size;
  }
}

TEST_F(ListTest, RefusedHeaderKeepsThePreviousList) {
  Load(Header(1) + Entry("$A", "kept"));
  ASSERT_EQ(P.FileHeaders().size(), 1);
  // This signature also has 26 characters, so it passes on length and is refused for its text.
  Load(Header(1, "(NOT:A:LIST:OF:THIS:KIND:)") + Entry("$A", "new"));
  // The error is the only event: LoadFileStart is not sent for a list whose header is refused.
  EXPECT_EQ(Events.Lines(), QStringList{"LoadFileError 4003 list -1"});
  ASSERT_EQ(P.FileHeaders().size(), 1);
  EXPECT_EQ(P.FileHeaders()[0].FFile.Bytes(), "kept");
  EXPECT_EQ(P.MainHeader().Sign.Bytes(), KSign);
}

TEST_F(ListTest, LoadChecks) {
  Events.Clear();
  P.Load(Path("missing"));
  EXPECT_EQ(Events.Lines(), QStringList{"LoadFileError 4000 missing -1"});
  P.Load(Dir.path());  // a folder is no list file
  // The events were not cleared after the first call, so only the last one is compared.
  EXPECT_EQ(Events.Lines().last(), "LoadFileError 4000 " + Name(Dir.path()) + " -1");

  WriteFileBytes(Path("list"), Header(1) + Entry("$A", "a"));
  // A list that cannot be written (a data folder of another user, a read-only medium)
  // is only read: it loads.
  ::chmod(QFile::encodeName(Path("list")).constData(), 0444);
  Events.Clear();
  P.Load(Path("list"));
  EXPECT_TRUE(Events.Lines().filter("LoadFileError").isEmpty())
      << Events.Lines().join(u'\n').toStdString();
  EXPECT_EQ(P.FileHeaders().size(), 1);
  ::chmod(QFile::encodeName(Path("list")).constData(), 0644);

  // A second descriptor counts as in use even though it is only open for reading and belongs to
  // this same process.
  const int Other = ::open(QFile::encodeName(Path("list")).constData(), O_RDONLY);
  ASSERT_GE(Other, 0);
  Events.Clear();
  P.Load(Path("list"));
  EXPECT_EQ(Events.Lines(), QStringList{"LoadFileError 4001 list -1"});
  ::close(Other);
  EXPECT_EQ(P.LastError(), 4001);
}

// Failures of the file system after the checks passed.
TEST_F(ListTest, LoadUnderFaults) {
  WriteFileBytes(Path("list"), Header(2) + Entry("$A", "a") + Entry("$P", "b"));
  struct {
    const char* What;
    // The last number counts matching calls from 0. For reads of the list, 0 is the header, 1 the
    // first entry and 2 the second. A fault at read 1 is expected to cost both entries, while one
    // at read 2 costs only the second.
    TZFault Fault;
    QStringList Errors;
  } const Cases[] = {
      // The probes open twice (in use, then read-exclusive); Load's own open is the third.
      {"read-exclusive probe refused", {TZFileOp::Open, "list", 1}, {"LoadFileError 4002 list -1"}},
      {"open refused after the checks",
       {TZFileOp::Open, "list", 2},
       {"LoadFileError 4003 list -1"}},
      {"header read fails", {TZFileOp::Read, "list", 0}, {"LoadFileError 4003 list -1"}},
      {"second entry read fails", {TZFileOp::Read, "list", 2}, {"LoadFileError 4004 list 667"}},
      {"first entry read fails",
       {TZFileOp::Read, "list", 1},
       {"LoadFileError 4004 list 29", "LoadFileError 4004 list 667"}},
  };
  for (const auto& Case : Cases) {
    // A new one for each case, so that its calls are counted from 0 again.
    TZFaultFileSystem Faulty;
    Faulty.Inject(Case.Fault);
    TZScopedFileSystem Scope(Faulty);
    Events.Clear();
    P.Load(Path("list"));
    EXPECT_EQ(Errors(), Case.Errors) << Case.What;
    EXPECT_NE(P.LastError(), 0) << Case.What;
  }
}

// --- Convert

const QByteArray KThreeEntries =
    "; Liste d'installation\r\n"
    "[Main]\r\n"
    "FilesCount = 3\r\n"
    "\r\n"
    "[FILE_0]\r\n"
    "Tag=$A\r\n"
    "File=bin\\client.dll\r\n"
    "FileSHA1=0123456789abcdef0123456789abcdef01234567\r\n"
    "[file_1]\r\n"
    "tag = $p\r\n"
    "FILE = \"resource\\menu fran\xE7"
    "ais.txt\"\r\n"
    "PatchFile=patches\\menu.patch\r\n"
    "[FILE_2]\r\n"
    "Tag=$D\r\n"
    "File=NULL\r\n";

TEST_F(ListTest, ConvertThenLoadGivesTheEntriesBack) {
  Convert(KThreeEntries);
  EXPECT_EQ(Events.Lines(),
            (QStringList{"ConvertListReadStart list.ini", "ConvertListReadProgress 1/3",
                         "ConvertListReadProgress 2/3", "ConvertListReadProgress 3/3",
                         "ConvertListReadComplete list.ini 3/3", "ConvertListWriteStart list",
                         "ConvertListWriteProgress 1/3", "ConvertListWriteProgress 2/3",
                         "ConvertListWriteProgress 3/3", "ConvertListWriteComplete list 3/3"}));
  EXPECT_EQ(P.LastError(), 0);
  // 29 + 638 * 3 = 1943 bytes, whatever the length of the names.
  EXPECT_EQ(ReadFileBytes(Path("list")).size(), 29 + 638 * 3);
  P.Load(Path("list"));
  EXPECT_EQ(P.LastError(), 0);
  const TZTPFileHeaderArr& E = P.FileHeaders();
  ASSERT_EQ(E.size(), 3);
  EXPECT_EQ(E[0].FileSHA1.Bytes(), "0123456789abcdef0123456789abcdef01234567");
  EXPECT_EQ(E[0].PatchFile.Bytes(), "null");
  EXPECT_EQ(E[1].Tag.Bytes(), "$p");
  // Section and key names match in either case, the quotes around the value are dropped, and the
  // byte E7 comes back unchanged, without any conversion of the text.
  EXPECT_EQ(E[1].FFile.Bytes(),
            "resource\\menu fran\xE7"
            "ais.txt");
  // Only the lower-case "null" stands for no value. It fills the keys that the INI file leaves
  // out, while "NULL" is an ordinary file name.
  EXPECT_EQ(E[2].FFile.Bytes(), "NULL");
  EXPECT_EQ(E[2].PatchFileSHA1.Bytes(), "null");
  EXPECT_EQ(P.MainHeader().Version, 1);
}

TEST_F(ListTest, ConvertWritesTheFormatByteForByte) {
  Convert(
      "[MAIN]\nFilesCount=1\n[FILE_0]\nTag=$A\nFile=a\\b\nPatchFile=p\nFileSHA1=s1\n"
      "PatchFileSHA1=s2\nFilePatchedSHA1=s3\n");
  auto Field = [](const QByteArray& Text, int Capacity) {
    return char(Text.size()) + Text + QByteArray(Capacity - Text.size(), '\0');
  };
  // Written out by hand instead of using Header and Entry, with 1A being the signature length 26.
  // The three digests differ, so two of them swapped in the file would show.
  const QByteArray Expected = "\x01\x1A" + KSign + "\x01" + Field("$A", 2) + Field("a\\b", 255) +
                              Field("p", 255) + Field("s1", 40) + Field("s2", 40) + Field("s3", 40);
  EXPECT_EQ(ReadFileBytes(Path("list")), Expected);
}

TEST_F(ListTest, ConvertSkipsMissingAndInvalidSections) {
  // A count of 4 covers FILE_0 to FILE_3. FILE_1 is missing (5004), FILE_2 has no tag (5005), and
  // FILE_4 is not looked at. Reading counts progress out of 4, but from its completion on the
  // total is the 2 entries accepted.
  Convert(
      "[MAIN]\nFilesCount=4\n[FILE_0]\nTag=$A\nFile=a\n[FILE_2]\nFile=no tag\n"
      "[FILE_3]\nTag=$D\nFile=d\n[FILE_4]\nTag=$A\nFile=beyond the count\n");
  EXPECT_EQ(Events.Lines(),
            (QStringList{"ConvertListReadStart list.ini", "ConvertListReadProgress 1/4",
                         "ConvertListReadError 5004 list.ini [FILE_1]",
                         "ConvertListReadError 5005 list.ini [FILE_2]",
                         "ConvertListReadProgress 2/4", "ConvertListReadComplete list.ini 2/2",
                         "ConvertListWriteStart list", "ConvertListWriteProgress 1/2",
                         "ConvertListWriteProgress 2/2", "ConvertListWriteComplete list 2/2"}));
  // The list was written, yet the last error of the reading stays: a nonzero LastError does not
  // mean that no list was made.
  EXPECT_EQ(P.LastError(), 5005);
  EXPECT_EQ(ReadFileBytes(Path("list")).size(), 29 + 638 * 2);
}

TEST_F(ListTest, ConvertFilesCountThreeWithSectionsZeroAndTwo) {
  Convert("[MAIN]\nFilesCount=3\n[FILE_0]\nTag=$A\nFile=a\n[FILE_2]\nTag=$A\nFile=c\n");
  EXPECT_EQ(Errors(), QStringList{"ConvertListReadError 5004 list.ini [FILE_1]"});
  P.Load(Path("list"));
  ASSERT_EQ(P.FileHeaders().size(), 2);
  // The section number is not kept: FILE_2 becomes the second entry of the list.
  EXPECT_EQ(P.FileHeaders()[1].FFile.Bytes(), "c");
}

TEST_F(ListTest, ConvertRefusals) {
  struct {
    const char* What;
    QByteArray Ini;
    QStringList Tail;  // the last events
  } const Cases[] = {
      {"FilesCount 0",
       "[MAIN]\nFilesCount=0\n[FILE_0]\nTag=$A\nFile=a\n",
       {"ConvertListReadStart list.ini", "ConvertListReadError 5003 list.ini []"}},
      {"no MAIN section",
       "[FILE_0]\nTag=$A\nFile=a\n",
       {"ConvertListReadStart list.ini", "ConvertListReadError 5003 list.ini []"}},
      {"FilesCount not a number",
       "[MAIN]\nFilesCount=two\n",
       {"ConvertListReadStart list.ini", "ConvertListReadError 5003 list.ini []"}},
      // A hostile count would otherwise mean two billion sections looked for, each
      // reported missing: the count is refused before any section is read.
      {"FilesCount far beyond what a list holds",
       "[MAIN]\nFilesCount=2147483647\n[FILE_0]\nTag=$A\nFile=a\n",
       {"ConvertListReadStart list.ini", "ConvertListReadError 5003 list.ini []"}},
      {"no entry accepted",
       "[MAIN]\nFilesCount=1\n[FILE_0]\nTag=$A\nFile=null\n",
       {"ConvertListReadError 5005 list.ini [FILE_0]", "ConvertListReadComplete list.ini 0/0",
        "ConvertListWriteStart list", "ConvertListWriteError 5006 list"}},
  };
  for (const auto& Case : Cases) {
    // Put back for each case, since the check below is that a refusal leaves these bytes
    // untouched.
    WriteFileBytes(Path("list"), "old content");
    Convert(Case.Ini);
    EXPECT_EQ(Events.Lines().mid(Events.Lines().size() - Case.Tail.size()), Case.Tail) << Case.What;
    EXPECT_EQ(ReadFileBytes(Path("list")), "old content") << Case.What;
  }
}

TEST_F(ListTest, ConvertCutsLongValues) {
  Convert("[MAIN]\nFilesCount=1\n[FILE_0]\nTag=$A\nFile=" + QByteArray(300, 'f') +
          "\nFileSHA1=" + QByteArray(50, 'a') + "\n");
  P.Load(Path("list"));
  ASSERT_EQ(P.FileHeaders().size(), 1);
  // Values are cut to the capacity of their field, 300 to 255 and 50 to 40 characters, so each
  // length still fits its one byte.
  EXPECT_EQ(P.FileHeaders()[0].FFile.Bytes(), QByteArray(255, 'f'));
  EXPECT_EQ(P.FileHeaders()[0].FileSHA1.Bytes(), QByteArray(40, 'a'));
}

// FilesCnt is one byte: 256 entries would load as none. Nothing is written.
TEST_F(ListTest, ConvertRefusesMoreEntriesThanAListCounts) {
  QByteArray Ini = "[MAIN]\nFilesCount=256\n";
  for (int I = 0; I < 256; ++I) Ini += "[FILE_" + QByteArray::number(I) + "]\nTag=$A\nFile=f\n";
  Convert(Ini);
  // All 256 sections are read and accepted; it is the writing that refuses them, with 5007. The
  // far larger count in ConvertRefusals is already turned down while reading, with 5003.
  EXPECT_EQ(Events.Lines().mid(Events.Lines().size() - 3),
            (QStringList{"ConvertListReadComplete list.ini 256/256", "ConvertListWriteStart list",
                         "ConvertListWriteError 5007 list"}));
  EXPECT_FALSE(QFile::exists(Path("list")));
  // The replacement changes Ini in place. Section FILE_255 is still there but now lies beyond the
  // count, so exactly 255 entries are written.
  Convert(Ini.replace("FilesCount=256", "FilesCount=255"));
  EXPECT_EQ(Events.Lines().last(), "ConvertListWriteComplete list 255/255");
}

TEST_F(ListTest, ConvertChecks) {
  Events.Clear();
  P.Convert(Path("missing.ini"), Path("list"));
  EXPECT_EQ(Events.Lines(), QStringList{"ConvertListReadError 5000 missing.ini []"});
  WriteFileBytes(Path("list.ini"), KThreeEntries);
  // Only read: a source that cannot be written converts; one that another program
  // holds is in use.
  ::chmod(QFile::encodeName(Path("list.ini")).constData(), 0444);
  Events.Clear();
  P.Convert(Path("list.ini"), Path("list"));
  EXPECT_TRUE(Events.Lines().filter("Error").isEmpty()) << Events.Lines().join(u'\n').toStdString();
  ::chmod(QFile::encodeName(Path("list.ini")).constData(), 0644);
  // The successful conversion above made this file. It has to go, so that the last check can show
  // that the refused ones made none.
  QFile::remove(Path("list"));
  {
    // Closed at the end of this block; left open, it would make the next conversion stop at 5001
    // before reaching the probe that is to fail.
    QFile Other(Path("list.ini"));
    ASSERT_TRUE(Other.open(QIODevice::ReadOnly));
    Events.Clear();
    P.Convert(Path("list.ini"), Path("list"));
    EXPECT_EQ(Events.Lines(), QStringList{"ConvertListReadError 5001 list.ini []"});
  }
  TZFaultFileSystem Faulty;
  Faulty.Inject({TZFileOp::Open, "list.ini", 1});  // the read-exclusive probe
  TZScopedFileSystem Scope(Faulty);
  Events.Clear();
  P.Convert(Path("list.ini"), Path("list"));
  EXPECT_EQ(Events.Lines(), QStringList{"ConvertListReadError 5002 list.ini []"});
  EXPECT_FALSE(QFile::exists(Path("list")));
}

// Every call of Convert failing in turn (the reading of the INI file and every step of
// the one-step replacement of the list): the destination keeps its old content or gets
// the whole new list, and no temporary file stays.
TEST_F(ListTest, ConvertUnderFaultsNeverCutsTheDestination) {
  WriteFileBytes(Path("list.ini"), KThreeEntries);
  TZSweepOptions Options;
  Options.Codes = {KOsIoError};
  Options.SharingOnOpen = false;
  Options.Partial = false;
  // The first function puts the old list back before a run, so each result is judged from the same
  // start. The INI file is only read and needs writing once.
  TZFaultSweep Sweep([&] { WriteFileBytes(Path("list"), "old content"); },
                     [&] {
                       // Whether the call threw is deliberately not looked at: an exception is as
                       // acceptable as an error event here, and only the files on disk are judged.
                       ThrewFileError([&] { P.Convert(Path("list.ini"), Path("list")); });
                       return std::string();
                     },
                     Options);
  Sweep.Record();
  // Taken after the run without faults, this is the complete list that later runs are compared
  // with. The size check below keeps an empty or short result from being used as the model.
  const QByteArray New = ReadFileBytes(Path("list"));
  ASSERT_EQ(New.size(), 29 + 638 * 3);
  const TZSweepResult Result = Sweep.FailEach([&](const TZSweepRun& Run) {
    const std::string What = Run.Describe();
    const QByteArray Now = ReadFileBytes(Path("list"));
    EXPECT_TRUE(Now == "old content" || Now == New) << What;
    // The exact listing of the folder: a leftover temporary file or a lost destination would both
    // show.
    EXPECT_EQ(FilesBelow(Dir.path()), (QStringList{"list", "list.ini"})) << What;
  });
  // A fault that never fired would mean a run in which nothing failed, and so a step that was not
  // tested.
  EXPECT_EQ(Result.Unfired, std::vector<std::string>());
}

}  // namespace
