/*
 * Holds the binary and INI forms of a patch list to exact bytes, and the scrambler to losing no
 * character. The layout tests encode a record and compare it with offsets and bytes written out by
 * hand, so an error made alike in encoder and decoder still shows. The decoding tests start from
 * valid bytes and shorten, lengthen or alter them. The entry tests share one sample record, built
 * afresh for each use, so no test depends on another having run.
 */
#include "patcher/text/ZListFormat.h"

#include <gtest/gtest.h>

#include <set>

#include "patcher/text/ZIniFile.h"
#include "util/ZCodePage.h"

namespace {

// The characters a list may hold: printable ASCII and every letter of French.
QString ListCharacters() {
  QString Text;
  for (char16_t C = 0x20; C < 0x7F; ++C) Text += QChar(C);
  Text += QStringLiteral("àâæçéèêëîïôœùûüÿÀÂÆÇÉÈÊËÎÏÔŒÙÛÜŸ");
  return Text;
}

// Each character at each of the four positions of the scrambler's cycle goes through
// a field and back: ANSI -> UTF-16 -> scramble -> ANSI, then the way back.
TEST(ListFormat, EveryListCharacterSurvivesTheScrambler) {
  const QString Characters = ListCharacters();
  for (QChar C : Characters) {
    for (int Position = 0; Position < 4; ++Position) {
      // The filler moves C along the cycle: Position 2 gives "xx" plus C, so C meets the third
      // offset.
      const QString Text = QString(Position, u'x') + C;
      const QByteArray Stored = ToAnsi(ShiftListText(FromAnsi(ToAnsi(Text)), +1));
      // A field's length byte counts ANSI bytes, so a character must take exactly one.
      ASSERT_EQ(Stored.size(), Text.size());
      EXPECT_EQ(ShiftListText(FromAnsi(Stored), -1), Text)
          << "U+" << std::hex << int(C.unicode()) << " at position " << Position;
    }
  }
}

// Why the offsets are 0: every other offset turns some list character into one that
// Windows-1252 lacks (which would come back as "?").
TEST(ListFormat, NoOtherOffsetKeepsEveryListCharacter) {
  const QString Characters = ListCharacters();
  std::set<int> Keeping;
  for (int Offset = 0; Offset < 65536; ++Offset) {
    bool Kept = true;
    for (qsizetype I = 0; Kept && I < Characters.size(); ++I) {
      // The sum wraps at 16 bits, so offset 65535 acts as -1. With offset 1, œ (U+0153) becomes
      // U+0154, which has no byte in Windows-1252, and the inner loop stops there.
      const QChar Shifted(static_cast<char16_t>((Characters[I].unicode() + Offset) & 0xFFFF));
      Kept = FromAnsi(ToAnsi(QStringView(&Shifted, 1))) == Shifted;
    }
    if (Kept) Keeping.insert(Offset);
  }
  // That 0 itself is kept also proves that the code page has every list character unshifted.
  EXPECT_EQ(Keeping, std::set<int>{0});
  for (quint16 Offset : KListScrambleOffsets) EXPECT_TRUE(Keeping.count(Offset));
}

TEST(ListFormat, ScramblerCycleRestartsForEveryText) {
  const QString Text = QStringLiteral("abcdefgh");
  // The cut falls at 4, the length of the cycle: "e" is due the first offset both as index 4 of
  // the whole text and as index 0 of "efgh".
  EXPECT_EQ(ShiftListText(Text, +1).mid(4), ShiftListText(Text.mid(4), +1));
  EXPECT_EQ(ShiftListText(ShiftListText(Text, +1), -1), Text);
}

// The values cover the edge cases of a field: a letter outside ASCII, an empty text, and digests
// that fill their 40 bytes. The two digests use different letters, so swapped fields would show.
TZTPFileHeader SampleEntry() {
  TZTPFileHeader Entry;
  AssignListText(Entry.Tag, u"$P");
  AssignListText(Entry.FFile, u"scripts\\été.txt");
  AssignListText(Entry.PatchFile, u"null");
  AssignListText(Entry.FileSHA1, QString(40, u'a'));
  AssignListText(Entry.PatchFileSHA1, u"");
  AssignListText(Entry.FilePatchedSHA1, QString(40, u'f'));
  return Entry;
}

// Each field starts one length byte and one capacity after the one before: 0 + 1 + 2 = 3, 3 + 1 +
// 255 = 259, and so on to 597 + 1 + 40 = 638, the entry's size.
TEST(ListFormat, EntryLayoutByteForByte) {
  const QByteArray Bytes = EncodeListEntry(SampleEntry());
  ASSERT_EQ(Bytes.size(), KListEntrySize);
  struct {
    int Offset, Capacity;
    QByteArray Text;
  } const Fields[] = {
      {0, 2, "$P"},       {3, 255, "scripts\\\xE9t\xE9.txt"},
      {259, 255, "null"}, {515, 40, QByteArray(40, 'a')},
      {556, 40, ""},      {597, 40, QByteArray(40, 'f')},
  };
  for (const auto& Field : Fields) {
    // char may be signed, so without the cast a length above 127 would read as negative.
    EXPECT_EQ(quint8(Bytes[Field.Offset]), Field.Text.size()) << Field.Offset;
    EXPECT_EQ(Bytes.mid(Field.Offset + 1, Field.Text.size()), Field.Text) << Field.Offset;
    // For the file name this is 255 - 15 = 240 bytes from offset 19 on.
    const QByteArray Padding =
        Bytes.mid(Field.Offset + 1 + Field.Text.size(), Field.Capacity - Field.Text.size());
    EXPECT_EQ(Padding, QByteArray(Padding.size(), '\0')) << Field.Offset;
  }
}

TEST(ListFormat, PaddingIsZeroWhateverTheFieldHeld) {
  TZTPFileHeader Entry = SampleEntry();
  // Set directly, because the string type's own Assign would zero the bytes behind the text.
  Entry.Tag.Text = {'$', 'A'};
  Entry.Tag.Length = 1;  // "$" with a stale byte behind it
  EXPECT_EQ(EncodeListEntry(Entry).mid(0, 3), QByteArray("\x01$\x00", 3));
}

TEST(ListFormat, HeaderLayoutByteForByte) {
  TZTPMainHeader Header;
  Header.Version = 1;
  AssignListText(Header.Sign, QString::fromUtf16(KListSignature));
  Header.FilesCnt = 3;
  const QByteArray Bytes = EncodeListHeader(Header);
  ASSERT_EQ(Bytes.size(), KListHeaderSize);
  // 0x1A is 26, the length of the signature, which puts the count at offset 28 and the end at 29.
  EXPECT_EQ(Bytes, QByteArray("\x01\x1A") + "(ZELT:DRX10:LISTE:FICHIER)" + "\x03");
}

// Damaged entries, each a change to a valid one: the decoder refuses every length
// byte above its field's capacity and any size but 638.
TEST(ListFormat, DecodeEntryRefusesDamage) {
  const QByteArray Valid = EncodeListEntry(SampleEntry());
  struct {
    const char* What;
    int Offset;  // -1: no change
    quint8 Value;
    int Size;  // bytes handed over
    bool Accepted;
  } const Cases[] = {
      {"the entry as written", -1, 0, 638, true},
      {"tag length 2, its capacity", 0, 2, 638, true},
      {"tag length 3", 0, 3, 638, false},
      {"tag length 255", 0, 255, 638, false},
      {"file length 255, its capacity", 3, 255, 638, true},
      {"patch file length 255", 259, 255, 638, true},
      {"file digest length 41", 515, 41, 638, false},
      {"patch digest length 200", 556, 200, 638, false},
      {"patched digest length 41", 597, 41, 638, false},
      {"patched digest length 40", 597, 40, 638, true},
      {"one byte short", -1, 0, 637, false},
      {"nothing", -1, 0, 0, false},
  };
  for (const auto& Case : Cases) {
    QByteArray Bytes = Valid;
    if (Case.Offset >= 0) Bytes[Case.Offset] = char(Case.Value);
    TZTPFileHeader Entry;
    // 9 is above the tag's capacity of 2, so no accepted entry could leave it there.
    Entry.Tag.Length = 9;  // untouched on refusal
    EXPECT_EQ(DecodeListEntry(QByteArrayView(Bytes).first(Case.Size), Entry), Case.Accepted)
        << Case.What;
    if (!Case.Accepted) {
      EXPECT_EQ(Entry.Tag.Length, 9) << Case.What;
    }
  }
  TZTPFileHeader Entry;
  // The table can only shorten the entry, since first() must stay within the bytes; the oversized
  // case of 639 bytes is tested here.
  ASSERT_TRUE(DecodeListEntry(Valid + QByteArray(1, 'x'), Entry) == false);
  ASSERT_TRUE(DecodeListEntry(Valid, Entry));
  EXPECT_EQ(Entry, SampleEntry());
}

TEST(ListFormat, DecodeHeaderCountsMissingBytesAsZero) {
  const QByteArray Full = QByteArray("\x07\x1A") + "(ZELT:DRX10:LISTE:FICHIER)" + "\x05";
  TZTPMainHeader Header;
  ASSERT_TRUE(DecodeListHeader(Full.first(28), Header));  // cut before FilesCnt
  EXPECT_EQ(Header.Version, 7);
  EXPECT_EQ(Header.Sign.Bytes(), "(ZELT:DRX10:LISTE:FICHIER)");
  EXPECT_EQ(Header.FilesCnt, 0);
  // Ten bytes hold the version, the length and 8 characters. Header still carries the full
  // signature from the decode above, so the 18 zeros show that old text is cleared, while the
  // length stays 26 as read.
  ASSERT_TRUE(DecodeListHeader(Full.first(10), Header));
  EXPECT_EQ(Header.Sign.Length, 26);
  EXPECT_EQ(Header.Sign.Bytes(), QByteArray("(ZELT:DR") + QByteArray(18, '\0'));
  QByteArray Long = Full;
  Long[1] = char(27);  // above the capacity of 26
  EXPECT_FALSE(DecodeListHeader(Long, Header));
  EXPECT_EQ(Header.Version, 7);
}

// The INI form that the dump writes is read back to the same entries.
TEST(ListFormat, IniFormReadsBack) {
  TZTPFileHeaderArr Entries{SampleEntry(), SampleEntry()};
  // Outer blanks and quotes are what an INI reader may strip, so they must survive the trip.
  AssignListText(Entries[1].FFile, u" \"odd\" name ");
  AssignListText(Entries[1].Tag, u"$d");
  QByteArray Text;
  ASSERT_TRUE(ListAsIni(Entries, Text));
  const TZIniFile Ini(Text);
  // The default of -1 tells a missing key from a real count.
  EXPECT_EQ(Ini.ReadInteger("MAIN", "FilesCount", -1), 2);
  for (int I = 0; I < 2; ++I) EXPECT_EQ(ListEntryFromIni(Ini, ListSectionName(I)), Entries[I]) << I;
  // A line break inside a value would split it over two INI lines, so the writer has to refuse the
  // list.
  AssignListText(Entries[0].PatchFile, u"a\r\nb");
  EXPECT_FALSE(ListAsIni(Entries, Text));
}

TEST(ListFormat, IniDefaultsAndCuts) {
  // Only the file name is given, and it is 45 characters over its capacity of 255; the other
  // fields show their defaults.
  const TZIniFile Ini("[FILE_0]\nFile=" + QByteArray(300, 'v') + "\n");
  const TZTPFileHeader Entry = ListEntryFromIni(Ini, "FILE_0");
  EXPECT_EQ(Entry.Tag.Bytes(), "-1");
  EXPECT_EQ(Entry.FFile.Bytes(), QByteArray(255, 'v'));
  EXPECT_EQ(Entry.PatchFile.Bytes(), "null");
  EXPECT_EQ(Entry.FileSHA1.Bytes(), "null");
  EXPECT_EQ(Entry.PatchFileSHA1.Bytes(), "null");
  EXPECT_EQ(Entry.FilePatchedSHA1.Bytes(), "null");
}

}  // namespace
