/*
 * Writes two small game trees to disk from maps of path to bytes, runs the builder on them and
 * judges it by the folder it leaves, its refusals, its summary and its progress events. The
 * fixture holds the paths of the three folders and copies each build's results into members, from
 * which the helpers and the tests read. A plain test changes the trees first and then builds; the
 * two table tests make a new pair of trees for each case. Where the lists matter, the written data
 * is also installed into and removed from a further copy of the game, so that the builder's own
 * proof is not taken on its word. The last test runs the command as a separate process.
 */
#include "tools/ZDataBuilder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <functional>
#include <map>

#include "hash/ZHash.h"
#include "patcher/game/ZDRPatcher.h"
#include "patcher/game/ZGameManifest.h"
#include "patcher/game/ZSetupSession.h"
#include "patcher/text/ZTextPatcher.h"
#include "testsupport/ZFaultFileSystem.h"
#include "testsupport/ZRecordingSink.h"
#include "testsupport/ZTestUtil.h"
#include "util/ZCodePage.h"

namespace {

using TZTree = std::map<QString, QByteArray>;

// QStringEncoder writes no byte order mark unless asked, so the mark is put in front by hand. It
// is exactly two bytes, which lets a case take it off again with mid(2).
QByteArray Utf16(const char* Utf8) {
  return QByteArray("\xFF\xFE") +
         QStringEncoder(QStringConverter::Utf16LE).encode(QString::fromUtf8(Utf8));
}
QByteArray Utf8Bom(const char* Utf8) { return QByteArray("\xEF\xBB\xBF") + Utf8; }
QByteArray Ansi(const char* Utf8) { return ToAnsi(QString::fromUtf8(Utf8)); }
// The bytes depend on the index and the magic alone: two calls with one magic and two sizes differ
// in length only, the shorter being the start of the longer, and two equal calls give files of one
// digest. Binary("VTF", 4) is "VTF" followed by the byte 21 (3 * 7). Size must not be below the
// length of Magic, or the result would be as long as Magic.
QByteArray Binary(const char* Magic, int Size) {
  QByteArray Bytes(Size, '\0');
  for (int I = 0; I < Size; ++I) Bytes[I] = char(I * 7 % 251);
  return Bytes.replace(0, int(qstrlen(Magic)), Magic);
}

// A small Duskreach: the five identifying files, texts in three encodings, a picture.
TZTree OriginalGame() {
  // Keys are relative paths with "/", as ReadTree gives them, so that whole trees compare with ==.
  // The lists and the refusals use backslashes instead.
  return {
      {"base.fgd", Ansi("@BaseClass = Base []\r\n")},
      {"drx.fgd", Ansi("@include \"base.fgd\"\r\n")},
      {"gameinfo.txt", Ansi("\"GameInfo\"\r\n{\r\n\tgame \"Duskreach\"\r\n}\r\n")},
      {"maplist.txt", Ansi("drx_01\r\n")},
      {"maps/credits.bsp", Binary("VBSP", 3000)},
      {"resource/drx_english.txt", Utf16("\"Quit\"\r\n\"New game\"\r\n\"Options\"\r\n")},
      {"scripts/titles.txt", Utf8Bom("Arrival\r\nHarbour\r\n")},
      {"scripts/chapters.txt", Ansi("Chapter 1\r\nChapter 2\r\n")},
      {"materials/logo.vtf", Binary("VTF", 2000)},
  };
}

// Three texts change with their encoding, line ends and number of lines kept, which is what a line
// patch can carry: two lines in each, six in all. Three files are added. The five identifying
// files and the logo stay as they are, which makes six unchanged files.
TZTree TranslatedGame() {
  TZTree Tree = OriginalGame();
  Tree["resource/drx_english.txt"] = Utf16("\"Quitter\"\r\n\"Nouvelle partie\"\r\n\"Options\"\r\n");
  // The arrow has no place in Windows-1252, so this file's patch has to be written in UTF-8,
  // unlike those of the other two texts.
  Tree["scripts/titles.txt"] = Utf8Bom("L'arrivée\r\nLe port \xE2\x86\x92\r\n");
  Tree["scripts/chapters.txt"] = Ansi("Chapitre 1\r\nChapitre 2\r\n");
  Tree["resource/drx_french.txt"] = Utf16("\"Bonjour\"\r\n");
  Tree["lisez-moi.txt"] = Ansi("Traduction française.\r\n");
  Tree["materials/logo_fr.vtf"] = Binary("VTF", 2500);
  return Tree;
}

// Writes over files of the same name but deletes nothing: a tree that must hold no other file has
// to be removed first.
void WriteTree(const QString& Root, const TZTree& Tree) {
  QDir().mkpath(Root);
  for (const auto& [Path, Bytes] : Tree) WriteFileBytes(Root + u'/' + Path, Bytes);
}

// The map holds files, not folders: an empty folder left behind does not show when two trees are
// compared, so a test that cares about folders must look for them itself.
TZTree ReadTree(const QString& Root) {
  TZTree Tree;
  for (const QString& File : FilesBelow(Root)) Tree[File] = ReadFileBytes(Root + u'/' + File);
  return Tree;
}

QString Sha1(const QByteArray& Bytes) { return QString::fromLatin1(TZSHA1().HashStr(Bytes)); }

// Build() replaces Refusals and Summary, so Refused() and RefusalText() speak of the last build;
// Events is never cleared and grows from one build to the next.
class DataBuilder : public ::testing::Test {
 public:
  // The table tests also call this by hand after they replace Root, hence every path is set anew
  // from Root here. Neither Out nor its parent folder "release" is made: a build has to cope with
  // both missing.
  void SetUp() override {
    Original = Root.filePath("original");
    Translated = Root.filePath("translated");
    Out = Root.filePath("release/DRX");
    WriteTree(Original, OriginalGame());
    WriteTree(Translated, TranslatedGame());
  }
  // A builder runs once, so each call makes a new one. Its results are copied because Refusals()
  // and Summary() return references into the builder, which is gone when this returns.
  bool Build() {
    TZDataBuilder Builder(Original, Translated, Out);
    Builder.OnProgress() = [this](const TZBuildProgress& P) { Events.push_back(P); };
    const bool Built = Builder.Build();
    Refusals = Builder.Refusals();
    Summary = Builder.Summary();
    return Built;
  }
  // Work folders of a build beside OUT: none may stay.
  QStringList Leftovers() const {
    // The filter is a wildcard, not a regular expression: a name that starts with a dot and has
    // "build-" further on. Hidden is needed because such names are hidden on Unix. When the parent
    // folder does not exist the list is empty.
    return QDir(QFileInfo(Out).absolutePath())
        .entryList({QStringLiteral(".*build-*")}, QDir::AllEntries | QDir::Hidden);
  }
  // The path must match in full, the reason in part. For a refusal about the whole build either {}
  // or "" serves, since Qt holds a null and an empty QString to be equal.
  bool Refused(const QString& Path, const QString& Reason) const {
    for (const TZRefusal& R : Refusals)
      if (R.Path == Path && R.Reason.contains(Reason)) return true;
    return false;
  }
  std::string RefusalText() const {
    QString Text;
    for (const TZRefusal& R : Refusals) Text += R.Text() + u'\n';
    return Text.toStdString();
  }

  QTemporaryDir Root;
  // Read when Build() is called, so a case may point them at other folders after SetUp().
  QString Original, Translated, Out;
  std::vector<TZRefusal> Refusals;
  TZBuildSummary Summary;
  std::vector<TZBuildProgress> Events;
};

TEST_F(DataBuilder, WritesDataThatTheGamePatcherInstallsAndRemoves) {
  ASSERT_TRUE(Build()) << RefusalText();
  EXPECT_TRUE(Leftovers().isEmpty());
  EXPECT_EQ(Summary.FilesAdded, 3);
  EXPECT_EQ(Summary.FilesPatched, 3);
  EXPECT_EQ(Summary.LinesChanged, 6);
  EXPECT_EQ(Summary.FilesUnchanged, 6);

  const TZTree Data = ReadTree(Out);
  QStringList Names;
  for (const auto& [Name, Bytes] : Data) Names << Name;
  // The map gives the names in sorted order, so this fixes the complete content of OUT. There is
  // no zelt_version because the fixture's Build() passes no label.
  EXPECT_EQ(Names, QStringList({"game-version.sha1", "lisez-moi.txt", "materials/logo_fr.vtf",
                                "patches/chapters.patch", "patches/chapters.unpatch",
                                "patches/drx_english.patch", "patches/drx_english.unpatch",
                                "patches/titles.patch", "patches/titles.unpatch",
                                "resource/drx_french.txt", "zelt_install", "zelt_install.ini",
                                "zelt_uninstall", "zelt_uninstall.ini"}));
  // Windows-1252 carries the French texts; the arrow needs the mark of UTF-8.
  EXPECT_TRUE(Data.at("patches/titles.patch").startsWith("\xEF\xBB\xBF>2\r\n"));
  // The game file is UTF-16, yet its patch is not: the encoding of a patch follows from what its
  // texts need, not from the file that it patches.
  EXPECT_TRUE(Data.at("patches/drx_english.patch").startsWith(">2\r\n"));
  // The literal is split after \xE9 because a hexadecimal escape takes in as many hex digits as
  // follow, and the "c" of "crite" is one.
  EXPECT_TRUE(Data.at("zelt_install.ini")
                  .startsWith("; Liste d'installation \xE9"
                              "crite par zelt-pack build"));

  const TZTree Game = OriginalGame();
  QByteArray Manifest;
  // The map file is added apart, since its key in the tree has "/" while the manifest names it
  // with a backslash.
  for (const char* File : {"base.fgd", "drx.fgd", "gameinfo.txt", "maplist.txt"})
    Manifest += Sha1(Game.at(File)).toLatin1() + "  " + File + "\n";
  Manifest += Sha1(Game.at("maps/credits.bsp")).toLatin1() + "  maps\\credits.bsp\n";
  EXPECT_EQ(Data.at("game-version.sha1"), Manifest);

  TZTextPatcher Lists;
  Lists.Load(Out + "/zelt_install");
  ASSERT_EQ(Lists.LastError(), 0);
  QStringList Entries;
  for (const TZTPFileHeader& E : Lists.FileHeaders())
    Entries << FromAnsi(E.Tag.Bytes() + " " + E.FFile.Bytes() + " " + E.PatchFile.Bytes());
  EXPECT_EQ(Entries, QStringList({"$A lisez-moi.txt null", "$A materials\\logo_fr.vtf null",
                                  "$A resource\\drx_french.txt null",
                                  "$P resource\\drx_english.txt patches\\drx_english.patch",
                                  "$P scripts\\chapters.txt patches\\chapters.patch",
                                  "$P scripts\\titles.txt patches\\titles.patch"}));
  // The sixth entry, by the order checked just above. FileSHA1 is the digest of the file before
  // the patch, FilePatchedSHA1 the one after it.
  const TZTPFileHeader& Titles = Lists.FileHeaders()[5];
  EXPECT_EQ(FromAnsi(Titles.FileSHA1.Bytes()), Sha1(Game.at("scripts/titles.txt")));
  EXPECT_EQ(FromAnsi(Titles.FilePatchedSHA1.Bytes()),
            Sha1(TranslatedGame().at("scripts/titles.txt")));

  // Independently of the build's own proof: the whole game, installed and removed.
  const QString Game2 = Root.filePath("game");
  WriteTree(Game2, Game);
  TZGameVersion Version = CompiledGameVersion();
  // The list of identifying files is kept, but the digests are replaced by those of the small
  // made-up game, so that the patcher accepts it as the game. The entries use backslashes and the
  // tree's keys "/".
  for (TZGameVersionFile& E : Version) E.SHA1 = Sha1(Game.at(QString(E.File).replace(u'\\', u'/')));
  TZDRPatcher Patcher(Out, Version);
  Patcher.CheckRequirements();  // no Steam here: the lists load all the same
  Patcher.SetDRDir(QDir::toNativeSeparators(Game2));
  ASSERT_TRUE(Patcher.IsDRValidDir(Patcher.DuskreachDir()));
  ASSERT_TRUE(Patcher.CheckInstall());
  ASSERT_TRUE(Patcher.Patch());
  // An installed game also holds the installation's own record, checked on the next line, so it is
  // not compared as a raw tree. After the removal it is: by then the record must be gone too.
  EXPECT_EQ(GameFilesOf(ReadTree(Game2)), TranslatedGame());
  EXPECT_EQ(ReadTree(Game2).count(QStringLiteral(".zelt-walk/record")), 1u);
  ASSERT_TRUE(Patcher.CheckUninstall());
  ASSERT_TRUE(Patcher.UnPatch());
  EXPECT_EQ(ReadTree(Game2), Game);
}

// Files added in folders that the game lacks: the installation makes the folders, the
// removal takes them away again, and the trial run proves both.
TEST_F(DataBuilder, FilesInNewFoldersAreInstalledAndRemovedWithTheirFolders) {
  WriteFileBytes(Translated + "/sound/vo/fr/intro_fr.wav", Binary("RIFF", 1500));
  WriteFileBytes(Translated + "/sound/vo/fr/outro_fr.wav", Binary("RIFF", 1600));
  WriteFileBytes(Translated + "/materials/fr/logo.vtf", Binary("VTF", 900));
  ASSERT_TRUE(Build()) << RefusalText();

  const QString Game = Root.filePath("game");
  WriteTree(Game, OriginalGame());
  TZGameVersion Version;
  QString Error;
  ASSERT_TRUE(ReadGameManifest(Out + "/game-version.sha1", Version, Error)) << Error.toStdString();
  // The session needs a listener, and this one ignores what it hears. The object is named Events
  // and hides the fixture's list of that name in this test.
  struct TZQuiet final : TZSessionEvents {
    void CheckStep(TZCheckStep) override {}
    void WalkStarting(bool) override {}
  } Events;
  TZRecordingSink Sink;
  TZDirectExecutor Direct;
  {
    TZSetupSession Session(Events, Sink, Direct, {Out, Version});
    ASSERT_TRUE(Session.Start(QDir::toNativeSeparators(Game)).Ok());
    ASSERT_EQ(Session.Install(), TZOutcome::Success) << Sink.Lines.join(u'\n').toStdString();
  }
  EXPECT_TRUE(QFileInfo(Game + "/sound/vo/fr/outro_fr.wav").isFile());
  {
    // A second session, made after the first has ended, carries nothing over in memory: what the
    // removal needs must be found on disk.
    TZSetupSession Session(Events, Sink, Direct, {Out, Version});
    ASSERT_TRUE(Session.Start(QDir::toNativeSeparators(Game)).Ok());
    ASSERT_EQ(Session.Uninstall(), TZOutcome::Success) << Sink.Lines.join(u'\n').toStdString();
  }
  EXPECT_EQ(ReadTree(Game), OriginalGame());
  // ReadTree would not show an empty folder, hence this separate check. "materials/fr" must go
  // while "materials" stays, for it was there before the installation and holds the game's logo.
  for (const char* Gone : {"sound", "materials/fr", ".zelt-walk"})
    EXPECT_FALSE(QFileInfo::exists(Game + u'/' + Gone)) << Gone;
}

TEST_F(DataBuilder, OutMayBeAnEmptyFolderButNothingIsWrittenOverData) {
  QDir().mkpath(Out);
  ASSERT_TRUE(Build()) << RefusalText();
  const TZTree Data = ReadTree(Out);
  // The second build finds the first one's data in OUT. It must refuse and leave that data byte
  // for byte as it was.
  EXPECT_FALSE(Build());
  EXPECT_TRUE(Refused({}, "n'est pas vide"));
  EXPECT_EQ(ReadTree(Out), Data);
  EXPECT_TRUE(Leftovers().isEmpty());
}

// Patch files are named after their game file; two of one name (letter case ignored)
// in different folders get a number, and both still install and come back.
TEST_F(DataBuilder, GameFilesOfOneNameGetPatchFilesOfTheirOwn) {
  WriteFileBytes(Original + "/scripts/a/notes.txt", Ansi("one\r\n"));
  WriteFileBytes(Original + "/scripts/b/Notes.txt", Ansi("two\r\n"));
  WriteFileBytes(Translated + "/scripts/a/notes.txt", Ansi("un\r\n"));
  WriteFileBytes(Translated + "/scripts/b/Notes.txt", Ansi("deux\r\n"));
  ASSERT_TRUE(Build()) << RefusalText();
  // The fourth line of a patch shows a line of the file that it applies to: the original "one" in
  // the patch, the translated "deux" in the reverse. Splitting at LF leaves the CR at the end.
  EXPECT_EQ(ReadFileBytes(Out + "/patches/notes.patch").split('\n').at(3), "-one\r");
  EXPECT_EQ(ReadFileBytes(Out + "/patches/Notes-2.unpatch").split('\n').at(3), "-deux\r");
}

struct TZRefusalCase {
  const char* Name;
  // Runs after SetUp() has written both trees and before the build. It gets the whole fixture, so
  // it may move Out or Translated as well as change files.
  std::function<void(DataBuilder&)> Change;
  const char* Path;  // the refusal's file, with backslashes; "" for the whole build
  const char* Reason;
};

TEST_F(DataBuilder, WhatTheInstallerCannotUndoIsRefusedAndNothingIsWritten) {
  const auto Add = [](const char* Path, const QByteArray& Bytes) {
    // The lambda outlives the call of Add, so it captures by value: Bytes is copied, while Path is
    // copied as a pointer and must therefore be a string literal.
    return [=](DataBuilder& T) { WriteFileBytes(T.Translated + u'/' + Path, Bytes); };
  };
  const TZRefusalCase Cases[] = {
      {"file_removed",
       [](DataBuilder& T) { QFile::remove(T.Translated + "/scripts/chapters.txt"); },
       "scripts\\chapters.txt", "fichier retiré par la traduction"},
      {"empty_folder_removed", [](DataBuilder& T) { QDir().mkpath(T.Original + "/cfg/old"); },
       "cfg\\old", "dossier retiré"},
      {"empty_folder_added", [](DataBuilder& T) { QDir().mkpath(T.Translated + "/cfg/new"); },
       "cfg\\new", "dossier vide ajouté"},
      {"file_becomes_folder",
       [](DataBuilder& T) {
         // The file has to go first: a folder cannot be made under a name that a file holds.
         QFile::remove(T.Translated + "/scripts/chapters.txt");
         WriteFileBytes(T.Translated + "/scripts/chapters.txt/x.txt", "x");
       },
       "scripts\\chapters.txt", "un dossier y remplace un fichier"},
      {"identifying_file_changed",
       Add("gameinfo.txt", Ansi("\"GameInfo\" { game \"Crépuscule\" }\r\n")), "gameinfo.txt",
       "identifient Duskreach 1.0"},
      // Binary, and in no way a line patch: still one of the five.
      {"identifying_map_changed", Add("maps/credits.bsp", Binary("VBSP", 3001)),
       "maps\\credits.bsp", "identifient Duskreach 1.0"},
      {"folder_becomes_file",
       [](DataBuilder& T) {
         QDir(T.Translated + "/materials").removeRecursively();
         WriteFileBytes(T.Translated + "/materials", "x");
       },
       "materials", "un fichier y remplace un dossier"},
      {"identifying_file_missing",
       [](DataBuilder& T) {
         // Taken out of both trees, so that the comparison sees no difference. Missing from one
         // alone, it would be an added or a removed file and the case would test something else.
         QFile::remove(T.Original + "/maplist.txt");
         QFile::remove(T.Translated + "/maplist.txt");
       },
       "maplist.txt", "manque dans ORIGINAL"},
      {"name_outside_cp1252", Add("resource/\xE6\x97\xA5.txt", "x"), "resource\\\xE6\x97\xA5.txt",
       "hors de Windows-1252"},
      {"name_null", Add("null", "x"), "null", "valeur absente"},
      {"reserved_name", Add("zelt_install.ini", "x"), "zelt_install.ini", "pris par un fichier"},
      {"patch_folder_taken", Add("patches/mine.txt", "x"), "patches\\mine.txt",
       "pris par un fichier"},
      {"nothing_changed",
       [](DataBuilder& T) {
         // Removed first because WriteTree deletes nothing: the added French files would stay and
         // still count as a difference.
         QDir(T.Translated).removeRecursively();
         WriteTree(T.Translated, OriginalGame());
       },
       "", "ne diffère en rien"},
      {"too_many_entries",
       [](DataBuilder& T) {
         // These 250 files, with the 3 added and the 3 patched ones that the trees already have,
         // make 256 entries, one more than the limit of 255.
         for (int I = 0; I < 250; ++I)
           WriteFileBytes(T.Translated + QStringLiteral("/sound/vo_%1.wav").arg(I), "RIFF");
       },
       "", "256 fichiers ajoutés, remplacés ou corrigés"},
      {"out_inside_translated", [](DataBuilder& T) { T.Out = T.Translated + "/data"; }, "",
       "ni dans ORIGINAL ni dans TRANSLATED"},
      {"same_folder_twice", [](DataBuilder& T) { T.Translated = T.Original + "/."; }, "",
       "deux dossiers distincts"},
      {"out_is_a_file", [](DataBuilder& T) { WriteFileBytes(T.Out, "x"); }, "",
       "n'est pas un dossier"},
#ifndef _WIN32  // names that a Windows file system cannot hold, or holds as one
      {"letter_case_only", Add("Resource/x.txt", "x"), "Resource\\x.txt",
       "ne diffèrent que par la casse"},
      {"windows_forbidden_character", Add("what?.txt", "x"), "what?.txt", "« ? »"},
      {"backslash_in_a_name", Add("a\\b.txt", "x"), "a\\b.txt", "barre oblique inverse"},
      {"link_added",
       [](DataBuilder& T) { QFile::link("../original/base.fgd", T.Translated + "/link.fgd"); },
       "link.fgd", "lien symbolique ajouté"},
      {"link_changed",
       [](DataBuilder& T) {
         // The same link in both trees with two targets. The first argument is the target, stored
         // as written and relative to the link's own folder; both targets exist.
         QFile::link("chapters.txt", T.Original + "/scripts/link.txt");
         QFile::link("titles.txt", T.Translated + "/scripts/link.txt");
       },
       "scripts\\link.txt", "lien symbolique modifié"},
      {"file_becomes_link",
       [](DataBuilder& T) {
         // The target is a real text file, so a comparison that followed the link would see a
         // changed text and not a link.
         QFile::remove(T.Translated + "/scripts/chapters.txt");
         QFile::link("titles.txt", T.Translated + "/scripts/chapters.txt");
       },
       "scripts\\chapters.txt", "un lien symbolique y remplace un fichier"},
#endif
  };
  for (const TZRefusalCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    // The old folder is deleted before Root is given a new one, so no case sees files of the case
    // before it.
    Root.remove();
    Root = QTemporaryDir();  // NOLINT: a fresh pair of games for each case
    // googletest calls SetUp() once for the whole test, not for each case. Calling it again also
    // puts back Out and Translated, which a case may have moved.
    SetUp();
    Case.Change(*this);
    // Compared before and after, not simply expected to be missing: in one case a file already
    // stands at OUT, and it must still be there.
    const bool OutWasThere = QFileInfo::exists(Out);
    EXPECT_FALSE(Build());
    EXPECT_TRUE(Refused(QString::fromUtf8(Case.Path), QString::fromUtf8(Case.Reason)))
        << RefusalText();
    EXPECT_EQ(QFileInfo::exists(Out), OutWasThere);
    EXPECT_TRUE(Leftovers().isEmpty());
  }
}

struct TZReplacementCase {
  const char* Name;
  std::function<void(DataBuilder&)> Change;
  // In the order of Summary.Replaced, which is sorted by path, since the two are compared index by
  // index.
  std::vector<const char*> Replaced;  // the files shipped whole, with "/"
  const char* Why;                    // part of the reason given for the first one
};

// A game file that no line patch turns into its translation is shipped whole: "$A"
// over the game's own file, which the installation keeps and the removal gives back.
// The build's own proof installs and removes each on a scratch game, byte for byte;
// the removal by the archive's lists (no record) must give the game back as well.
TEST_F(DataBuilder, WhatNoLinePatchCarriesIsShippedWholeAndGivenBack) {
  const auto Put = [](const char* Path, const QByteArray& Bytes) {
    return [=](DataBuilder& T) { WriteFileBytes(T.Translated + u'/' + Path, Bytes); };
  };
  const TZReplacementCase Cases[] = {
      {"binary_changed",
       Put("materials/logo.vtf", Binary("VTF", 2001)),
       {"materials/logo.vtf"},
       "fichier binaire modifié"},
      {"utf16_without_mark",
       [](DataBuilder& T) {
         // mid(2) takes off the two bytes of the mark in both trees, so that the mark is missing
         // on both sides and is not itself the change.
         WriteFileBytes(T.Original + "/scripts/notes.txt", Utf16("a\r\nb\r\n").mid(2));
         WriteFileBytes(T.Translated + "/scripts/notes.txt", Utf16("A\r\nb\r\n").mid(2));
       },
       {"scripts/notes.txt"},
       "texte UTF-16 sans marque"},
      {"line_added",
       Put("scripts/chapters.txt", Ansi("Chapitre 1\r\nChapitre 2\r\nFin\r\n")),
       {"scripts/chapters.txt"},
       "le nombre de lignes change (2 à l'origine, 3"},
      {"line_removed",
       Put("resource/drx_english.txt", Utf16("\"Quitter\"\r\n")),
       {"resource/drx_english.txt"},
       "le nombre de lignes change (3 à l'origine, 1"},
      {"lines_reordered",
       Put("scripts/titles.txt", Utf8Bom("Harbour\r\nArrival\r\n")),
       {"scripts/titles.txt"},
       "des lignes changent de place"},
      {"lf_line_ends",
       Put("scripts/chapters.txt", Ansi("Chapitre 1\nChapitre 2\n")),
       {"scripts/chapters.txt"},
       "fichier traduit a des fins de ligne LF seul"},
      {"encoding_changed",
       Put("scripts/chapters.txt", Utf8Bom("Chapitre 1\r\nChapitre 2\r\n")),
       {"scripts/chapters.txt"},
       "l'encodage change (Windows-1252 à l'origine, UTF-8"},
      // Two game files of the same bytes: the hidden folder keeps one copy for both.
      {"two_game_files_of_one_content",
       [](DataBuilder& T) {
         // The game's logo.vtf is already Binary("VTF", 2000), so this second file has the same
         // bytes and the same digest. In TRANSLATED the two then become different files of 2002
         // and 2003 bytes.
         for (const QString& Game : {T.Original, T.Translated})
           WriteFileBytes(Game + "/materials/logo_b.vtf", Binary("VTF", 2000));
         WriteFileBytes(T.Translated + "/materials/logo.vtf", Binary("VTF", 2002));
         WriteFileBytes(T.Translated + "/materials/logo_b.vtf", Binary("VTF", 2003));
       },
       {"materials/logo.vtf", "materials/logo_b.vtf"},
       "fichier binaire modifié"},
      // Two game files that trade places: each kept before the other's bytes arrive.
      {"two_game_files_swapped",
       [](DataBuilder& T) {
         // In ORIGINAL the logo has 2000 bytes and logo_b 2100; in TRANSLATED it is the other way
         // round. Had one been overwritten before both were kept, its original content would be
         // lost to the removal.
         WriteFileBytes(T.Original + "/materials/logo_b.vtf", Binary("VTF", 2100));
         WriteFileBytes(T.Translated + "/materials/logo.vtf", Binary("VTF", 2100));
         WriteFileBytes(T.Translated + "/materials/logo_b.vtf", Binary("VTF", 2000));
       },
       {"materials/logo.vtf", "materials/logo_b.vtf"}, "fichier binaire modifié"},
      // Replaced by what another file of the game holds: the kept copy is that content.
      {"replaced_by_a_kept_content",
       Put("materials/logo.vtf", Binary("VBSP", 3000)),
       {"materials/logo.vtf"},
       "fichier binaire modifié"},
  };
  for (const TZReplacementCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    Root.remove();
    Root = QTemporaryDir();  // NOLINT: a fresh pair of games for each case
    SetUp();
    Case.Change(*this);
    ASSERT_TRUE(Build()) << RefusalText();
    EXPECT_TRUE(Leftovers().isEmpty());
    // Must stop the test when it fails: the lines below index Summary.Replaced by the size of the
    // expected list.
    ASSERT_EQ(Summary.Replaced.size(), Case.Replaced.size());
    EXPECT_TRUE(Summary.Replaced[0].Why.contains(QString::fromUtf8(Case.Why)))
        << Summary.Replaced[0].Why.toStdString();
    // Read from disk and not taken from TranslatedGame(), because the case has changed the tree.
    // The same holds for Shipped and ORIGINAL below.
    const TZTree Want = ReadTree(Translated);
    TZTextPatcher Install, Removal;
    Install.Load(Out + "/zelt_install");
    Removal.Load(Out + "/zelt_uninstall");
    ASSERT_EQ(Install.LastError() | Removal.LastError(), 0);
    // Gives the tag, the patch file and the first digest of an entry, or an empty string when the
    // path is not listed, which matches none of the expected texts.
    const auto Listed = [](const TZTextPatcher& List, const QString& Path) {
      for (const TZTPFileHeader& E : List.FileHeaders())
        if (FromAnsi(E.FFile.Bytes()) == Path)
          return FromAnsi(E.Tag.Bytes() + " " + E.PatchFile.Bytes() + " " + E.FileSHA1.Bytes());
      return QString();
    };
    qint64 Bytes = 0;
    for (std::size_t I = 0; I < Case.Replaced.size(); ++I) {
      const QString Path = QString::fromUtf8(Case.Replaced[I]);
      const QString ListPath = QString(Path).replace(u'/', u'\\');
      EXPECT_EQ(Summary.Replaced[I].Path, ListPath);
      EXPECT_EQ(ReadFileBytes(Out + u'/' + Path), Want.at(Path));
      // Shipped whole means not patched as well: "materials/logo.vtf" must leave no
      // "patches/logo.patch".
      EXPECT_FALSE(QFileInfo::exists(Out + "/patches/" + QFileInfo(Path).baseName() + ".patch"));
      const QString Digest = Sha1(Want.at(Path));
      EXPECT_EQ(Listed(Install, ListPath), "$A null " + Digest);
      // The removal list carries the digest of the translated file, the one to take away. The
      // original's bytes are not in the archive; they come back from the copy kept in the game
      // folder.
      EXPECT_EQ(Listed(Removal, ListPath), "$D null " + Digest);
      Bytes += Want.at(Path).size();
    }
    EXPECT_EQ(Summary.BytesReplaced, Bytes);

    // Independently of the build's proof, removed by the archive's lists.
    const QString Game = Root.filePath("game");
    const TZTree Shipped = ReadTree(Original);
    WriteTree(Game, Shipped);
    TZGameVersion Version;
    QString Error;
    ASSERT_TRUE(ReadGameManifest(Out + "/game-version.sha1", Version, Error));
    TZDRPatcher Patcher(Out, Version);
    Patcher.CheckRequirements();
    Patcher.SetDRDir(QDir::toNativeSeparators(Game));
    ASSERT_TRUE(Patcher.CheckInstall());
    ASSERT_TRUE(Patcher.Patch());
    EXPECT_EQ(GameFilesOf(ReadTree(Game)), Want);
    ASSERT_TRUE(Patcher.CheckUninstall());
    ASSERT_TRUE(Patcher.UnPatch(false, true));
    // The raw tree is compared, without GameFilesOf, so the kept copies must be gone from the game
    // folder along with the translation.
    EXPECT_EQ(ReadTree(Game), Shipped);
  }
}

// The installed state is read from each file's content: a translation that only
// patches text files is built, installed and removed like any other.
TEST_F(DataBuilder, ATranslationThatAddsNoFileIsBuilt) {
  for (const char* F : {"resource/drx_french.txt", "lisez-moi.txt", "materials/logo_fr.vtf"})
    QFile::remove(Translated + u'/' + F);
  ASSERT_TRUE(Build()) << (Refusals.empty() ? std::string() : Refusals[0].Text().toStdString());
  EXPECT_EQ(Summary.FilesAdded, 0);
  EXPECT_EQ(Summary.FilesPatched, 3);
}

TEST_F(DataBuilder, AFailedTrialRunFailsTheBuildWithItsFile) {
  TZFaultFileSystem Faults;
  // In force until the end of the test. Declared after Faults, it is destroyed first, so the file
  // system that it refers to outlives it.
  TZScopedFileSystem Scope(Faults);
  // The trial installation cannot replace the patched file in the scratch game.
  Faults.Inject({TZFileOp::Rename,
                 QDir::toNativeSeparators(QStringLiteral("game/scripts/chapters.txt")), 0, -1});
  EXPECT_FALSE(Build());
  EXPECT_TRUE(Refused("scripts\\chapters.txt", "installation d'essai")) << RefusalText();
  EXPECT_FALSE(QFileInfo::exists(Out));
  EXPECT_TRUE(Leftovers().isEmpty());
  EXPECT_EQ(ReadTree(Original), OriginalGame());
  EXPECT_EQ(ReadTree(Translated), TranslatedGame());
}

TEST_F(DataBuilder, ProgressCountsEveryEntryAndEveryByteRead) {
  // One game file replaced: given back by no operation of the text patcher.
  WriteFileBytes(Translated + "/materials/logo.vtf", Binary("VTF", 2100));
  ASSERT_TRUE(Build()) << RefusalText();
  std::map<TZBuildPhase, TZBuildProgress> Last;
  for (const TZBuildProgress& P : Events) {
    // The first event of a phase has nothing to be compared with. Testing with count() also keeps
    // operator[] from adding an empty entry.
    if (Last.count(P.Phase)) {
      EXPECT_GE(P.Files, Last[P.Phase].Files);
      EXPECT_GE(P.Bytes, Last[P.Phase].Bytes);
    }
    EXPECT_LE(P.Files, P.FilesTotal);
    EXPECT_LE(P.Bytes, P.BytesTotal);
    Last[P.Phase] = P;
  }
  // Checked before the lookups below, since operator[] would quietly make a zero entry for a phase
  // that never reported.
  ASSERT_EQ(Last.size(), 4u);
  qint64 Both = 0;
  const TZTree O = OriginalGame(), T = ReadTree(Translated);
  // The sum covers the files that both trees have, each read on both sides. The three added files
  // have no counterpart and add nothing to the bytes of this phase.
  for (const auto& [Path, Bytes] : O) Both += Bytes.size() + T.at(Path).size();
  EXPECT_EQ(Last[TZBuildPhase::Compare].Bytes, Both);
  EXPECT_EQ(Last[TZBuildPhase::Compare].Files, Last[TZBuildPhase::Compare].FilesTotal);
  // Three files added, three patched and one replaced. Each has one entry in either list, so the
  // trial installation and removal below count to 7 too.
  EXPECT_EQ(Last[TZBuildPhase::Write].Files, 7);
  EXPECT_EQ(Last[TZBuildPhase::Write].Bytes, Last[TZBuildPhase::Write].BytesTotal);
  for (const TZBuildPhase Phase : {TZBuildPhase::Install, TZBuildPhase::Uninstall}) {
    EXPECT_EQ(Last[Phase].Files, 7);
    EXPECT_EQ(Last[Phase].FilesTotal, 7);
  }
}

TEST_F(DataBuilder, TheCommandPrintsTheSummaryOrEveryRefusal) {
  // Gives -1 when the process does not start or does not end within 60 seconds, which no expected
  // exit code equals. The codes checked are 2 for wrong arguments, 1 for a refused build and 0 for
  // success.
  const auto Run = [&](const QStringList& Args, QByteArray* Out, QByteArray* Err) {
    QProcess Process;
    Process.start(QStringLiteral(ZELT_PACK), QStringList{"build"} + Args);
    if (!Process.waitForFinished(60000)) return -1;
    *Out = Process.readAllStandardOutput();
    *Err = Process.readAllStandardError();
    return Process.exitCode();
  };
  QByteArray StdOut, StdErr;
  // OUT is left out, so the command has too few arguments and prints its usage.
  EXPECT_EQ(Run({Original, Translated}, &StdOut, &StdErr), 2);
  EXPECT_TRUE(
      StdErr.startsWith("Usage : zelt-pack build [--version VERSION] ORIGINAL TRANSLATED OUT"));

  QFile::remove(Translated + "/scripts/chapters.txt");
  EXPECT_EQ(Run({Original, Translated, Out}, &StdOut, &StdErr), 1);
  EXPECT_TRUE(StdOut.isEmpty());
  EXPECT_TRUE(StdErr.contains("« scripts\\chapters.txt » : fichier retiré par la traduction"))
      << StdErr.toStdString();
  EXPECT_TRUE(StdErr.contains("Rien n'a été écrit dans")) << StdErr.toStdString();
  EXPECT_FALSE(QFileInfo::exists(Out));

  // Puts back the file removed for the refusal above, so that the builds below can succeed; the
  // changed logo then adds one replaced file to the summary.
  WriteFileBytes(Translated + "/scripts/chapters.txt", TranslatedGame().at("scripts/chapters.txt"));
  WriteFileBytes(Translated + "/materials/logo.vtf", Binary("VTF", 2100));
  // A label that the record could not carry is refused before anything is read.
  for (const char* Label : {"", " 1.1", "1.1\n", "0123456789012345678901234567890123456789x"}) {
    EXPECT_EQ(Run({"--version", Label, Original, Translated, Out}, &StdOut, &StdErr), 2) << Label;
    EXPECT_FALSE(QFileInfo::exists(Out));
  }
  EXPECT_EQ(Run({"--version", "1.1 bêta", Original, Translated, Out}, &StdOut, &StdErr), 0)
      << StdErr.toStdString();
  // A space inside the label and a letter outside ASCII are accepted; the file holds the label in
  // UTF-8 and one line end.
  EXPECT_EQ(ReadFileBytes(Out + "/zelt_version"), "1.1 bêta\n");
  EXPECT_TRUE(StdOut.contains("version : 1.1 bêta (zelt_version)")) << StdOut.toStdString();
  EXPECT_TRUE(StdOut.contains("fichiers ajoutés : 3")) << StdOut.toStdString();
  // The size is rounded up: 2100 bytes are a little over 2 KiB and are shown as 3.
  EXPECT_TRUE(StdOut.contains("fichiers remplacés : 1 (3 Kio), livrés entiers"))
      << StdOut.toStdString();
  EXPECT_TRUE(StdOut.contains("    « materials\\logo.vtf » : fichier binaire modifié\n"));
  EXPECT_TRUE(StdOut.contains("fichiers corrigés : 3 (6 lignes modifiées)"));
  // The game file given back ends its entry as the others do.
  EXPECT_TRUE(StdErr.contains("Désinstallation d'essai : 7/7")) << StdErr.toStdString();
}

}  // namespace
