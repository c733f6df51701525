#include "patcher/text/ZTextFile.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include "platform/ZOsErrorText.h"
#include "testsupport/ZFaultFileSystem.h"
#include "testsupport/ZTestUtil.h"

namespace {

QByteArray Bytes(const char* Data, std::size_t Size) {
  return QByteArray(Data, static_cast<qsizetype>(Size));
}
#define B(Literal) Bytes(Literal, sizeof(Literal) - 1)

QStringList LinesOf(const TZTextLines& Text) {
  QStringList Lines;
  for (qsizetype I = 0; I < Text.Count(); ++I) Lines << Text.Line(I);
  return Lines;
}

struct TZDecodeCase {
  const char* Name;
  QByteArray Input;
  TZTextEncoding Encoding;
  QStringList Lines;
  QByteArray Written;  // Encode() of the unchanged lines
};

void PrintTo(const TZDecodeCase& Case, std::ostream* Out) { *Out << Case.Name; }

class DecodeTest : public ::testing::TestWithParam<TZDecodeCase> {};

TEST_P(DecodeTest, LinesEncodingAndWriteBack) {
  const TZDecodeCase& Case = GetParam();
  const TZTextLines Text = TZTextLines::Decode(Case.Input);
  EXPECT_EQ(Text.Encoding(), Case.Encoding);
  EXPECT_EQ(LinesOf(Text), Case.Lines);
  EXPECT_EQ(Text.Encode().toHex(' '), Case.Written.toHex(' '));
}

const TZDecodeCase KDecodeCases[] = {
    {"Empty", B(""), TZTextEncoding::Ansi, {}, B("")},
    // What reading an empty file gives: a null array, whose data() is a null pointer
    // that must not reach memchr (UBSan under scripts/sanitize.sh; found by fuzz_patch).
    {"EmptyFileRead", QByteArray(), TZTextEncoding::Ansi, {}, B("")},
    {"LfOnly", B("a\nb\n"), TZTextEncoding::Ansi, {"a", "b"}, B("a\r\nb\r\n")},
    {"NoFinalLineEnd", B("a\r\nb"), TZTextEncoding::Ansi, {"a", "b"}, B("a\r\nb\r\n")},
    {"CrOnly", B("a\rb\r"), TZTextEncoding::Ansi, {"a", "b"}, B("a\r\nb\r\n")},
    {"MixedEnds",
     B("a\r\n\r\nb\n\rc\r\r\n"),
     TZTextEncoding::Ansi,
     {"a", "", "b", "", "c", ""},
     B("a\r\n\r\nb\r\n\r\nc\r\n\r\n")},
    {"LoneLineEnd", B("\n"), TZTextEncoding::Ansi, {""}, B("\r\n")},
    {"TrailingBlanksKept", B(" a \t\n"), TZTextEncoding::Ansi, {" a \t"}, B(" a \t\r\n")},
    {"Windows1252",
     B("\xe9t\xe9 \x80 \x9c\n"),
     TZTextEncoding::Ansi,
     {QStringLiteral("été € œ")},
     B("\xe9t\xe9 \x80 \x9c\r\n")},
    {"Utf8Bom",
     B("\xEF\xBB\xBF\xC3\xA9t\xC3\xA9\nx"),
     TZTextEncoding::Utf8,
     {QStringLiteral("été"), "x"},
     B("\xEF\xBB\xBF\xC3\xA9t\xC3\xA9\r\nx\r\n")},
    // Without a mark, UTF-8 bytes are read as Windows-1252 and come back unchanged.
    {"Utf8WithoutBomIsAnsi",
     B("\xC3\xA9\n"),
     TZTextEncoding::Ansi,
     {QStringLiteral("Ã©")},
     B("\xC3\xA9\r\n")},
    {"Utf16LeBom",
     B("\xFF\xFE"
       "a\0\xE9\0\n\0b\0"),
     TZTextEncoding::Utf16LE,
     {QStringLiteral("aé"), "b"},
     B("\xFF\xFE"
       "a\0\xE9\0\r\0\n\0b\0\r\0\n\0")},
    {"Utf16BeBom",
     B("\xFE\xFF\0a\0\r\0\n\0b"),
     TZTextEncoding::Utf16BE,
     {"a", "b"},
     B("\xFE\xFF\0a\0\r\0\n\0b\0\r\0\n")},
    {"Utf16Surrogates",
     B("\xFF\xFE\x3D\xD8\x00\xDE"),
     TZTextEncoding::Utf16LE,
     {QString::fromUtf8("\xF0\x9F\x98\x80")},
     B("\xFF\xFE\x3D\xD8\x00\xDE\r\0\n\0")},
    {"BomOnly", B("\xEF\xBB\xBF"), TZTextEncoding::Utf8, {}, B("\xEF\xBB\xBF")},
    // Lines no record touches keep their bytes, even where they are not valid UTF-8.
    {"Utf8InvalidBytesKept",
     B("\xEF\xBB\xBF"
       "a\xFF"
       "b\n\xC3"),
     TZTextEncoding::Utf8,
     {QStringLiteral("a\uFFFDb"), QStringLiteral("\uFFFD")},
     B("\xEF\xBB\xBF"
       "a\xFF"
       "b\r\n\xC3\r\n")},
    // A second mark is text (a zero-width no-break space), not swallowed.
    {"SecondBomIsText",
     B("\xEF\xBB\xBF\xEF\xBB\xBFx"),
     TZTextEncoding::Utf8,
     {QStringLiteral("\uFEFFx")},
     B("\xEF\xBB\xBF\xEF\xBB\xBFx\r\n")},
    // NUL ends the text; what follows it is kept as it was.
    {"NulEndsAnsiText", B("a\nb\0c\nd"), TZTextEncoding::Ansi, {"a", "b"}, B("a\r\nb\r\n\0c\nd")},
    {"NulEndsUtf8Text",
     B("\xEF\xBB\xBFx\0y"),
     TZTextEncoding::Utf8,
     {"x"},
     B("\xEF\xBB\xBFx\r\n\0y")},
    {"NulEndsUtf16Text",
     B("\xFF\xFE"
       "a\0\n\0\0\0z\0"),
     TZTextEncoding::Utf16LE,
     {"a"},
     B("\xFF\xFE"
       "a\0\r\0\n\0\0\0z\0")},
    {"LeadingNul", B("\0abc"), TZTextEncoding::Ansi, {}, B("\0abc")},
    // A last byte that makes no whole UTF-16 unit is no text, and is written back
    // as it was, after the lines (or with the bytes from a NUL on).
    {"Utf16LeOddByte",
     B("\xFF\xFE"
       "a\0b"),
     TZTextEncoding::Utf16LE,
     {"a"},
     B("\xFF\xFE"
       "a\0\r\0\n\0b")},
    {"Utf16BeOddByte",
     B("\xFE\xFF\0a\0\n\xD8"),
     TZTextEncoding::Utf16BE,
     {"a"},
     B("\xFE\xFF\0a\0\r\0\n\xD8")},
    {"Utf16OddByteOnly", B("\xFF\xFE\x80"), TZTextEncoding::Utf16LE, {}, B("\xFF\xFE\x80")},
    {"Utf16OddByteAfterNul",
     B("\xFF\xFE"
       "a\0\0\0z\0q"),
     TZTextEncoding::Utf16LE,
     {"a"},
     B("\xFF\xFE"
       "a\0\r\0\n\0\0\0z\0q")},
};

INSTANTIATE_TEST_SUITE_P(TextLines, DecodeTest, ::testing::ValuesIn(KDecodeCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST(TextLines, ReplacedLinesAreEncodedInTheFileEncoding) {
  TZTextLines Ansi = TZTextLines::Decode(B("one\ntwo\n"));
  Ansi.SetLine(1, QStringLiteral("deux € \u0101"));  // ā is not in Windows-1252
  EXPECT_EQ(Ansi.Encode(), B("one\r\ndeux \x80 ?\r\n"));

  TZTextLines Be = TZTextLines::Decode(B("\xFE\xFF\0x"));
  Be.SetLine(0, QStringLiteral("é"));
  EXPECT_EQ(Be.Encode(), B("\xFE\xFF\0\xE9\0\r\0\n"));

  TZTextLines Utf8 = TZTextLines::Decode(B("\xEF\xBB\xBFx\ny"));
  Utf8.SetLine(0, QString());
  Utf8.SetLine(1, QStringLiteral("œ"));
  EXPECT_EQ(Utf8.Encode(), B("\xEF\xBB\xBF\r\n\xC5\x93\r\n"));
}

// Output is produced in chunks; a file larger than one chunk must come out whole.
TEST(TextLines, LargeFileRoundTrip) {
  QByteArray In, Expected;
  for (int I = 0; I < 50000; ++I) {
    const QByteArray Line = "line " + QByteArray::number(I) + " \xC3\xA9t\xC3\xA9";
    In += Line + "\n";
    Expected += Line + "\r\n";
  }
  const TZTextLines Text = TZTextLines::Decode("\xEF\xBB\xBF" + In);
  EXPECT_EQ(Text.Count(), 50000);
  EXPECT_TRUE(Text.Encode() == "\xEF\xBB\xBF" + Expected);
}

// A file beyond the largest text read whole is refused by the size it gives, unread,
// with the system's own "too large"; a file that grows past the limit while it is
// read is refused as well, its reading stopped at the limit.
TEST(TextLines, AFileBeyondTheLimitIsRefusedUnread) {
  QTemporaryDir Dir;
  const QString Path = Dir.filePath("big.txt");
  WriteFileBytes(Path, "line\r\n");
  QFile File(Path);
  ASSERT_TRUE(File.resize(KTextFileLimit + 1));
  EXPECT_TRUE(IsTooLargeForText(Path));
  TZFaultFileSystem Faults;
  TZScopedFileSystem Scope(Faults);
  try {
    TZTextLines::Load(Path);
    ADD_FAILURE() << "loaded";
  } catch (const EZFileError& E) {
    EXPECT_EQ(E.Error().Code, KOsFileTooLarge);
    EXPECT_EQ(E.Error().Path, Path);
  }
  for (const TZFileCall& Call : Faults.Calls())
    EXPECT_NE(Call.Op, TZFileOp::Read) << Call.Path.toStdString();
  ASSERT_TRUE(File.resize(4));
  EXPECT_FALSE(IsTooLargeForText(Path));
  EXPECT_EQ(LinesOf(TZTextLines::Load(Path)), QStringList{"line"});
  EXPECT_FALSE(IsTooLargeForText(Dir.filePath("missing")));  // its reading tells
}

TEST(TextHelpers, ParseInteger) {
  struct TZCase {
    const char* Text;
    std::optional<qint32> Value;
  } const KCases[] = {
      {"12", 12},
      {" \t 12 ", 12},
      {"+7", 7},
      {"-1", -1},
      {"007", 7},
      {"2147483647", 2147483647},
      {"-2147483648", -2147483647 - 1},
      {"2147483648", {}},
      {"-2147483649", {}},
      {"99999999999999999999", {}},
      {"", {}},
      {"  ", {}},
      {"-", {}},
      {"+", {}},
      {"1 2", {}},
      {"12abc", {}},
      {"abc", {}},
      {"1.5", {}},
      {"0x10", {}},
      {"--1", {}},
      {"\xd9\xa3", {}},  // Arabic-Indic digit three: not a digit here
  };
  for (const TZCase& Case : KCases)
    EXPECT_EQ(ParseInteger(QString::fromUtf8(Case.Text)), Case.Value) << Case.Text;
}

TEST(TextHelpers, TrimOnlyRemovesCodesUpTo32) {
  EXPECT_EQ(TrimBlanks(u"\x01 \tab c\x1f ").toString(), QStringLiteral("ab c"));
  EXPECT_EQ(TrimLeadingBlanks(u"  ab ").toString(), QStringLiteral("ab "));
  // A no-break space is not a blank.
  EXPECT_EQ(TrimBlanks(u"\u00A0x\u00A0").toString(), QStringLiteral("\u00A0x\u00A0"));
}

TEST(TextHelpers, SameIgnoringCase) {
  struct TZCase {
    const char16_t* A;
    const char16_t* B;
    bool Same;
  } const KCases[] = {
      {u"Quit", u"QUIT", true},
      {u"Été œuvre", u"éTÉ ŒUVRE", true},
      {u"\U00010400", u"\U00010428", true},  // Deseret, outside the BMP
      {u"", u"", true},
      {u"Quit ", u"Quit", false},  // nothing is trimmed
      {u" Quit", u"Quit", false},
      {u"e", u"é", false},  // accents count
      {u"Quit", u"Quiz", false},
  };
  for (const TZCase& Case : KCases)
    EXPECT_EQ(SameIgnoringCase(Case.A, Case.B), Case.Same)
        << QString::fromUtf16(Case.A).toStdString() << " / "
        << QString::fromUtf16(Case.B).toStdString();
}

}  // namespace
