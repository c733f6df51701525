/*
 * Hands INI text held in memory to TZIniFile and compares what its lookups return, so no file on
 * disk is involved. One table feeds a single loop for the line, quoting, precedence and encoding
 * rules. Separate tests take what does not fit that table: very long lines, UTF-16, section lookup
 * and integers. The last test sends values through IniValueText and back through the reader, which
 * ties the writing rule to the reading rule.
 */
#include "patcher/text/ZIniFile.h"

#include <gtest/gtest.h>

namespace {

// Text is built from a plain literal and so ends at its first zero byte; UTF-16 bytes would be cut
// there.
struct TZIniCase {
  const char* What;
  QByteArray Text;
  const char* Section;
  const char* Key;
  // UTF-8 whatever the encoding of Text: the Windows-1252 byte 9C is expected as C5 93. An empty
  // string differs from nullptr: the key was found and holds nothing.
  const char* Expected;  // nullptr: the default "<none>" comes back
};

const TZIniCase KIniCases[] = {
    {"plain key", "[MAIN]\nFilesCount=3\n", "MAIN", "FilesCount", "3"},
    {"section and key ignore letter case", "[main]\nfilescount=3\n", "Main", "FILESCOUNT", "3"},
    {"blanks around names and values are dropped", "  [ MAIN ]  \n\t FilesCount \t=  3  \n", "MAIN",
     "FilesCount", "3"},
    {"blanks inside a value stay", "[F]\nFile = a b  c \n", "F", "File", "a b  c"},
    {"double quotes are removed", "[F]\nFile=\"  a b \"\n", "F", "File", "  a b "},
    {"single quotes too", "[F]\nFile=' x '\n", "F", "File", " x "},
    {"unbalanced quotes stay", "[F]\nFile=\"abc\n", "F", "File", "\"abc"},
    {"only one pair is removed", "[F]\nFile=\"\"abc\"\"\n", "F", "File", "\"abc\""},
    {"a comment line", "[F]\n; File=no\nFile=yes\n", "F", "File", "yes"},
    {"an indented comment line", "[F]\n   ;File=no\n", "F", "File", nullptr},
    {"';' inside a value belongs to it", "[F]\nFile=a ; b\n", "F", "File", "a ; b"},
    {"'#' is no comment", "[F]\n#File=x\n", "F", "#File", "x"},
    {"the first of two equal keys wins", "[F]\nFile=first\nfile=second\n", "F", "File", "first"},
    {"the first of two equal sections wins", "[F]\nFile=first\n[f]\nFile=second\nTag=$A\n", "F",
     "Tag", nullptr},
    {"keys before any section belong nowhere", "File=x\n[F]\n", "F", "File", nullptr},
    {"a line without '=' is skipped, hiding no later key", "[F]\nFile\nFile=x\n", "F", "File", "x"},
    {"a section's name ends at the last ']' of its line", "[FILE_0]x]\nTag=$A\n", "FILE_0]x", "Tag",
     "$A"},
    {"text after the last ']' is no part of the name", "[MAIN] ; list\nFilesCount=2\n", "MAIN",
     "FilesCount", "2"},
    {"a header without ']' is no section", "[F]\n[G\nFile=x\n", "G", "File", nullptr},
    {"keys after it stay in the section before", "[F]\n[G\nFile=x\n", "F", "File", "x"},
    {"a header without ']' but with '=' is a key line", "[F]\n[G=y\n", "F", "[G", "y"},
    {"a value may hold '='", "[F]\nFile=a=b\n", "F", "File", "a=b"},
    {"an empty value is a value", "[F]\nFile=\n", "F", "File", ""},
    {"a missing key", "[F]\nTag=$A\n", "F", "File", nullptr},
    {"a missing section", "[G]\nFile=x\n", "F", "File", nullptr},
    {"CR LF line ends", "[F]\r\nFile=x\r\nTag=y\r\n", "F", "Tag", "y"},
    {"CR line ends", "[F]\rFile=x\rTag=y", "F", "Tag", "y"},
    {"the last line needs no line end", "[F]\nFile=x", "F", "File", "x"},
    {"Windows-1252 text", "[F]\nFile=caf\xE9\x9C\n", "F", "File", "caf\xC3\xA9\xC5\x93"},
    {"UTF-8 with its mark", "\xEF\xBB\xBF[F]\nFile=caf\xC3\xA9\n", "F", "File", "caf\xC3\xA9"},
    {"a no-break space is text, not a blank", "[F]\nFile=x\xA0\n", "F", "File", "x\xC2\xA0"},
};

TEST(IniFile, FollowsTheWindowsRules) {
  for (const TZIniCase& Case : KIniCases) {
    const TZIniFile Ini(Case.Text);
    const QString Got = Ini.ReadString(QString::fromUtf8(Case.Section), QString::fromUtf8(Case.Key),
                                       QStringLiteral("<none>"));
    const QString Expected =
        Case.Expected ? QString::fromUtf8(Case.Expected) : QStringLiteral("<none>");
    EXPECT_EQ(Got, Expected) << Case.What;
  }
}

// The Debian build of a common INI library cuts lines at 200 bytes; list values
// reach 255 characters and more.
TEST(IniFile, ReadsLongLinesWhole) {
  const TZIniFile Ini("[F]\nFile=" + QByteArray(300, 'v') + "\n");
  EXPECT_EQ(Ini.ReadString("F", "File", ""), QString(300, u'v'));
}

TEST(IniFile, Utf16WithItsMark) {
  const QString Text = QStringLiteral("[F]\r\nFile=\u00e9t\u00e9\r\n");
  QByteArray Bytes("\xFF\xFE");
  // size() counts 16-bit units, hence the doubling: 15 units give 30 bytes after the mark. utf16()
  // keeps the machine's byte order, which agrees with the FF FE mark on a little-endian machine.
  Bytes.append(reinterpret_cast<const char*>(Text.utf16()), Text.size() * 2);
  EXPECT_EQ(TZIniFile(Bytes).ReadString("f", "file", ""), QStringLiteral("\u00e9t\u00e9"));
}

TEST(IniFile, SectionExists) {
  // The ";" is tested before the "[", so ";[FILE_1]" opens no section.
  const TZIniFile Ini("[ FILE_0 ]\n[file_2]\nTag=$A\n;[FILE_1]\n[FILE_3\n");
  EXPECT_TRUE(Ini.SectionExists("FILE_0"));  // without keys
  EXPECT_FALSE(Ini.SectionExists("FILE_1"));
  EXPECT_TRUE(Ini.SectionExists("File_2"));
  EXPECT_FALSE(Ini.SectionExists("FILE_3"));  // no "]"
}

TEST(IniFile, ReadInteger) {
  // The reader strips blanks and quotes before the number is parsed, so " +12 " and "\"7\""
  // succeed. 2147483648 is one above the 32-bit maximum and gives the default.
  struct {
    const char* Value;
    qint32 Expected;
  } const Cases[] = {
      {"3", 3},    {" +12 ", 12}, {"-4", -4}, {"0", 0},           {"\"7\"", 7},
      {"abc", -1}, {"3abc", -1},  {"", -1},   {"2147483648", -1}, {"1.5", -1},
  };
  for (const auto& Case : Cases) {
    const TZIniFile Ini(QByteArray("[MAIN]\nFilesCount=") + Case.Value + "\n");
    EXPECT_EQ(Ini.ReadInteger("MAIN", "FilesCount", -1), Case.Expected) << Case.Value;
  }
  // Empty input still passes one empty line to the parser, which ignores it.
  EXPECT_EQ(TZIniFile("").ReadInteger("MAIN", "FilesCount", -1), -1);
}

// What the list dump writes after "Key=" reads back as the value it came from.
TEST(IniFile, ValueTextReadsBack) {
  // " lead" and "\"q\"" need wrapping, and the reader removes just that outer pair. A lone quote
  // is too short to count as quoted, so it is written bare.
  for (const QString& Value :
       {QString("plain"), QString(""), QString(" lead"), QString("trail\t"), QString("\"q\""),
        QString("'q'"), QString("\""), QString("a;b"), QString("=x"), QString("  ")}) {
    QString Text;
    ASSERT_TRUE(IniValueText(Value, Text)) << Value.toStdString();
    // The mark makes the reader decode the line as UTF-8 instead of Windows-1252.
    const TZIniFile Ini(("[S]\nK=" + Text + "\n").toUtf8().prepend("\xEF\xBB\xBF"));
    EXPECT_EQ(Ini.ReadString("S", "K", "<none>"), Value) << Value.toStdString();
  }
  // Set beforehand so that the last check can show that neither refusal wrote to Text.
  QString Text = "kept";
  EXPECT_FALSE(IniValueText("a\nb", Text));
  EXPECT_FALSE(IniValueText("a\rb", Text));
  EXPECT_EQ(Text, "kept");
}

}  // namespace
