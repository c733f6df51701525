// The record's text: written and read back, and every input that a list could not
// have produced refused, each with what it tries.
#include "patcher/game/ZWalkRecord.h"

#include <gtest/gtest.h>

#include "patcher/game/ZListEntry.h"

namespace {

// Lower-case hexadecimal digits repeated 40 times satisfy the reader's digest pattern. Three
// distinct values make swapped fields show up as a mismatch.
const QString KA(40, u'a'), KB(40, u'b'), KC(40, u'c');

// Builds an entry in the form Parse gives back, so that whole entries can be compared. PatchFile
// is not a parameter: it is "null" without a patch digest, else "p" and the digest, which is what
// Parse derives for a "patch" line. A "$R" entry needs another name, so its test overwrites the
// field.
TZTPFileHeader Entry(const char* Tag, const QString& File, const QString& FileSHA1,
                     const QString& PatchSHA1 = QStringLiteral("null"),
                     const QString& PatchedSHA1 = QStringLiteral("null")) {
  TZTPFileHeader E;
  E.Tag.Assign(Tag);
  E.FFile.Assign(File.toLatin1());
  E.FileSHA1.Assign(FileSHA1.toLatin1());
  E.PatchFileSHA1.Assign(PatchSHA1.toLatin1());
  E.FilePatchedSHA1.Assign(PatchedSHA1.toLatin1());
  E.PatchFile.Assign(PatchSHA1 == u"null" ? QByteArray("null")
                                          : RecordPatchName(PatchSHA1).toLatin1());
  return E;
}

TEST(WalkRecord, WrittenAndReadBack) {
  TZWalkRecord Record;
  // The accented letter is there for the encoding: the record holds it as the two UTF-8 bytes C3
  // AA.
  Record.Identity = {QStringLiteral("1.1 bêta"), KC};
  Record.Entries = {
      Entry("$D", QStringLiteral("resource\\drx french.txt"), KA),
      Entry("$D", QStringLiteral("lisez-moi.txt"), KB),
      Entry("$P", QStringLiteral("scripts\\titles.txt"), KA, KB, QStringLiteral("null")),
      Entry("$P", QStringLiteral("scripts\\chapters.txt"), KB, KA, KC)};
  // A game file that the installation replaced: its kept copy is named by its digest.
  TZTPFileHeader Replaced = Entry("$R", QStringLiteral("materials\\menu.vtf"), KA, KB, KB);
  // Entry() gave the "p" name of a reverse patch; Parse names a "restore" line's file with "o". KB
  // is passed as both the patch digest and the patched digest because Parse fills both from the
  // line's first field.
  Replaced.PatchFile.Assign(KeptOriginalName(KB).toLatin1());
  Record.Entries.push_back(Replaced);
  const QByteArray Text = Record.Format();
  EXPECT_TRUE(Text.startsWith("zelt-record 2\nversion 1.1 b\xc3\xaata\nlist cccc"));
  EXPECT_TRUE(Text.contains("\ndelete " + KA.toLatin1() + " resource/drx french.txt\n"));
  // On a "restore" line the game's own digest comes first and the installed one second, the
  // reverse of their order in the arguments of Entry().
  EXPECT_TRUE(Text.contains("\nrestore " + KB.toLatin1() + ' ' + KA.toLatin1() + " materials/menu.vtf\n"));
  EXPECT_TRUE(Text.endsWith("\nend\n"));
  const std::optional<TZWalkRecord> Back = TZWalkRecord::Parse(Text);
  ASSERT_TRUE(Back);
  EXPECT_EQ(Back->Identity.Version, Record.Identity.Version);
  EXPECT_EQ(Back->Identity.ListDigest, KC);
  ASSERT_EQ(Back->Entries.size(), Record.Entries.size());
  // Compared index by index, so the order of the entries has to survive as well as their fields.
  for (qsizetype I = 0; I < Record.Entries.size(); ++I)
    EXPECT_EQ(Back->Entries[I], Record.Entries[I]) << I;

  // No label: named by the digest.
  Record.Identity.Version.clear();
  // Without a label, Format writes the bare line "version" and Parse leaves Version empty. Label()
  // then falls back on the first 12 digits of KC.
  const auto NoLabel = TZWalkRecord::Parse(Record.Format());
  ASSERT_TRUE(NoLabel);
  EXPECT_EQ(NoLabel->Identity.Label(), QStringLiteral("cccccccccccc"));
}

TEST(WalkRecord, WhatAListCouldNotHaveProducedIsRefused) {
  // Neither head holds the closing "end" line: each case adds its own, or leaves it out on
  // purpose. The two differ only in the version, since Parse accepts "restore" lines under version
  // 2 alone.
  const QByteArray Head = "zelt-record 1\nversion 1.0\nlist " + KA.toLatin1() + '\n';
  const QByteArray A = KA.toLatin1(), B = KB.toLatin1();
  const QByteArray Head2 = "zelt-record 2\nversion 1.0\nlist " + A + '\n';
  // One rejected text with the words printed when Parse accepts it. Each text should be wrong in a
  // single way, or the refusal would prove nothing about the rule it is named for.
  struct Case {
    const char* Why;
    QByteArray Text;
  } const Cases[] = {
      {"cut before its end", Head + "delete " + A + " a.txt\n"},
      {"no final line feed", Head + "end"},
      {"another version", "zelt-record 3\nversion 1.0\nlist " + A + "\nend\n"},
      {"a restore in a record of the first version",
       Head + "restore " + A + " " + B + " menu.vtf\nend\n"},
      {"a restore without the game's digest",
       Head2 + "restore null " + B + " menu.vtf\nend\n"},
      {"a restore without the installed digest",
       Head2 + "restore " + A + " null menu.vtf\nend\n"},
      {"a restore with a missing field", Head2 + "restore " + A + " menu.vtf\nend\n"},
      {"no list digest", "zelt-record 1\nversion 1.0\nend\n"},
      {"a short digest", Head + "delete abc a.txt\nend\n"},
      {"a digest in capitals", Head + "delete " + KA.toUpper().toLatin1() + " a.txt\nend\n"},
      {"a patch without its digest", Head + "patch null " + A + " null a.txt\nend\n"},
      {"a path out of the game", Head + "delete " + A + " ../a.txt\nend\n"},
      {"an absolute path", Head + "delete " + A + " /etc/passwd\nend\n"},
      {"a drive", Head + "delete " + A + " C:/a.txt\nend\n"},
      {"a backslash", Head + "delete " + A + " a\\b.txt\nend\n"},
      {"the hidden folder", Head + "delete " + A + " .zelt-walk/journal\nend\n"},
      {"the hidden folder in capitals", Head + "delete " + A + " .ZELT-WALK/lock\nend\n"},
      {"the hidden folder through \".\"", Head + "delete " + A + " ./.zelt-walk/record\nend\n"},
      {"the hidden folder as Windows strips it", Head + "delete " + A + " .zelt-walk./lock\nend\n"},
      {"the hidden folder's short name", Head + "delete " + A + " ZELT-W~1/lock\nend\n"},
      {"a patch in the hidden folder",
       Head + "patch " + B + " null null ./.zelt-walk/record\nend\n"},
      {"a name that Windows would change", Head + "delete " + A + " maps/a.txt \nend\n"},
      {"a trailing separator", Head + "delete " + A + " maps/\nend\n"},
      {"a deletion without its digest", Head + "delete null base.fgd\nend\n"},
      {"a control character", Head + "delete " + A + " a\tb.txt\nend\n"},
      {"a carriage return", Head + "delete " + A + " a.txt\r\nend\n"},
      {"not UTF-8", Head + "delete " + A + " caf\xe9.txt\nend\n"},
      {"beyond Windows-1252", Head + "delete " + A + " \xe6\x97\xa5.txt\nend\n"},
      {"an empty path", Head + "delete " + A + " \nend\n"},
      {"an unknown step", Head + "add " + A + " a.txt\nend\n"},
      {"a label with a control character", "zelt-record 1\nversion 1\x01\nlist " + A + "\nend\n"},
      {"a label too long",
       "zelt-record 1\nversion " + QByteArray(41, 'x') + "\nlist " + A + "\nend\n"},
      {"a patch with a missing field", Head + "patch " + B + " " + A + " a.txt\nend\n"},
      {"larger than a record can be", Head + QByteArray(KWalkRecordLimit, 'x') + "\nend\n"},
  };
  // The cases reach different checks. A missing field makes Fields return an empty list: "patch",
  // two digests and a path give two spaces where three are needed. The 41-character label is one
  // over KVersionLabelLimit, and the oversized text is turned away by its length before it is
  // split into lines.
  for (const Case& C : Cases) EXPECT_FALSE(TZWalkRecord::Parse(C.Text)) << C.Why;
  // A path with spaces, and a name of Windows-1252 beyond ASCII, are what lists hold,
  // and "." names, which a list may hold and the record keeps as the list writes them.
  EXPECT_TRUE(TZWalkRecord::Parse(Head + "patch " + B + " null null sous titres/é.txt\nend\n"));
  // A record of the first version is read as ever.
  EXPECT_TRUE(TZWalkRecord::Parse(Head + "delete " + A + " a.txt\nend\n"));
  // The counterpart of the refused restores: both digests present, under the version 2 head.
  EXPECT_TRUE(TZWalkRecord::Parse(Head2 + "restore " + A + " " + B + " menu.vtf\nend\n"));
  EXPECT_TRUE(TZWalkRecord::Parse(Head + "delete " + A + " ./maps/./a.txt\nend\n"));
}

// The record of an installation deletes only what it knows by its content: an added
// file's digest comes from the install list where the removal list lacks it, and a
// deletion that neither list gives a digest for is left to the archive's lists.
TEST(WalkRecord, ADeletionIsRecordedWithItsDigestOrNotAtAll) {
  // One deletion for each way a digest is found: given by the removal list, lacking there but
  // known to the install list, and known to neither.
  const TZTPFileHeaderArr Removal = {
      Entry("$D", QStringLiteral("maps\\fr.bsp"), KA),
      Entry("$D", QStringLiteral("resource\\Notes.txt"), QStringLiteral("null")),
      Entry("$D", QStringLiteral("cache.dat"), QStringLiteral("null"))};
  // Spelled "notes.txt" where the removal list has "Notes.txt": the digest is found only because
  // both paths are case-folded before the lookup.
  const TZTPFileHeaderArr Install = {Entry("$A", QStringLiteral("resource\\notes.txt"), KB)};
  // An empty game folder is enough here, since RecordOfInstallation reads the disk only for
  // patched files and for replaced ones that Kept names, and these lists hold neither.
  const TZWalkRecord Record =
      RecordOfInstallation({QStringLiteral("1.0"), KC}, Removal, Install, QString());
  // "cache.dat" is the one left out.
  ASSERT_EQ(Record.Entries.size(), qsizetype(2));
  EXPECT_EQ(EntryText(Record.Entries[0].FileSHA1), KA);
  // The entry is a copy of the removal list's, so its spelling is kept; only the digest is
  // borrowed from the install list.
  EXPECT_EQ(EntryText(Record.Entries[1].FFile), QStringLiteral("resource\\Notes.txt"));
  EXPECT_EQ(EntryText(Record.Entries[1].FileSHA1), KB);
  // Parse refuses the whole record over a single deletion without a digest, so reading it back
  // shows that none was written.
  const std::optional<TZWalkRecord> Back = TZWalkRecord::Parse(Record.Format());
  ASSERT_TRUE(Back);
  EXPECT_EQ(Back->Entries.size(), qsizetype(2));
}

TEST(WalkRecord, NamesAndLabels) {
  EXPECT_TRUE(IsRecordFileName(QStringLiteral("record")));
  EXPECT_TRUE(IsRecordFileName(RecordPatchName(KA)));
  EXPECT_TRUE(IsRecordFileName(KeptOriginalName(KA)));
  // The near misses of a "p" name are one digit short (40 characters) and one character long (42),
  // where exactly 41 are required. The temporary name beginning with "record" shows that the
  // record's name is matched whole, not as a prefix.
  for (const QString& Name :
       {QStringLiteral("journal"), QStringLiteral("folders"), QStringLiteral("u1"),
        QStringLiteral("p") + QString(39, u'a'), QStringLiteral("p") + KA + u'x',
        QStringLiteral("record.abcdefgh.tmp")})
    EXPECT_FALSE(IsRecordFileName(Name)) << Name.toStdString();

  for (const char* Label : {"1.0", "1.1 bêta", "2027-01-02"})
    EXPECT_TRUE(IsVersionLabel(QString::fromUtf8(Label))) << Label;
  // The blanks and the line feed fail at an end of the label; the last case has no blank at all
  // and must be refused for its control character.
  for (const char* Label : {"", " 1.0", "1.0 ", "1.0\n", "a\x7f"})
    EXPECT_FALSE(IsVersionLabel(QString::fromUtf8(Label))) << Label;

  // Two builds that carry one label are told apart by their digests.
  const TZTranslationIdentity One{QStringLiteral("1.1"), KA}, Other{QStringLiteral("1.1"), KB};
  // Same label, different digests: the first 12 digits of One's own digest are added.
  EXPECT_EQ(One.LabelBeside(Other), QStringLiteral("1.1 (aaaaaaaaaaaa)"));
  // Beside itself the digests agree, so there is nothing to tell apart and the label stays bare.
  EXPECT_EQ(One.LabelBeside(One), QStringLiteral("1.1"));
  // The digests differ here too, but the labels already do the work.
  EXPECT_EQ(One.LabelBeside({QStringLiteral("1.0"), KB}), QStringLiteral("1.1"));
}

}  // namespace
