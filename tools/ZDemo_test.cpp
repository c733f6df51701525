#include "tools/ZDemo.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "hash/ZHash.h"
#include "patcher/text/ZTextPatcher.h"
#include "testsupport/ZTestUtil.h"
#include "util/ZCodePage.h"

namespace {

QString Digest(const QString& Path) {
  if (!QFileInfo(Path).isFile()) return QStringLiteral("(missing)");
  return TZSHA1().HashFile(Path);
}

QString Rel(const QByteArray& Field) { return FromAnsi(Field).replace(u'\\', u'/'); }

TEST(Demo, IsTheSameEveryTime) {
  QTemporaryDir A, B;
  QString Error;
  ASSERT_TRUE(MakeDemo(A.filePath("d"), &Error)) << Error.toStdString();
  ASSERT_TRUE(MakeDemo(B.filePath("d"), &Error)) << Error.toStdString();
  const QStringList Files = FilesBelow(A.filePath("d"));
  ASSERT_EQ(Files, FilesBelow(B.filePath("d")));
  for (const QString& File : Files) {
    if (File.endsWith(QStringLiteral("registry.vdf"))) continue;  // names its own folder
    EXPECT_EQ(ReadFileBytes(A.filePath("d/") + File), ReadFileBytes(B.filePath("d/") + File))
        << File.toStdString();
  }
  EXPECT_FALSE(MakeDemo(A.filePath("d"), &Error));  // never over an existing demo
  EXPECT_FALSE(Error.isEmpty());
}

// The INI lists (res/demo) and the game manifest (res/game-version.sha1) carry the
// digests of the demo content. When the content changes, this says what to write.
TEST(Demo, ListsAndManifestHoldTheDigestsOfItsContent) {
  QTemporaryDir Root;
  QString Error;
  ASSERT_TRUE(MakeDemo(Root.path(), &Error)) << Error.toStdString();
  const QString Data = Root.filePath("archive/DRX/");
  const QString Game = Root.filePath("sourcemods/DRX/");
  for (const char* List : {"zelt_install", "zelt_uninstall"}) {
    TZTextPatcher Patcher;
    Patcher.Load(Data + QString::fromLatin1(List));
    ASSERT_EQ(Patcher.LastError(), 0) << List;
    ASSERT_EQ(Patcher.FileHeaders().size(), 7) << List;
    for (const TZTPFileHeader& Entry : Patcher.FileHeaders()) {
      const bool ByPatch = Entry.Tag.Bytes() == "$P";
      const QString Name = Rel(ByPatch ? Entry.PatchFile.Bytes() : Entry.FFile.Bytes());
      const QByteArray Expected = ByPatch ? Entry.PatchFileSHA1.Bytes() : Entry.FileSHA1.Bytes();
      EXPECT_EQ(Digest(Data + Name), FromAnsi(Expected)) << List << ".ini: " << Name.toStdString();
      if (!ByPatch) continue;
      // The game file as shipped: what the removal's patch gives back.
      const QByteArray Shipped = QByteArray(List) == "zelt_install" ? Entry.FileSHA1.Bytes()
                                                                    : Entry.FilePatchedSHA1.Bytes();
      EXPECT_EQ(Digest(Game + Rel(Entry.FFile.Bytes())), FromAnsi(Shipped))
          << List << ".ini, game file " << Rel(Entry.FFile.Bytes()).toStdString();
    }
  }
  const QByteArray Manifest = ReadFileBytes(SourceDir() + QStringLiteral("/res/game-version.sha1"));
  int Lines = 0;
  for (const QByteArray& Line : Manifest.split('\n')) {
    if (Line.trimmed().isEmpty()) continue;
    ++Lines;
    const QString Name = Rel(Line.mid(42).trimmed());
    EXPECT_EQ(Digest(Game + Name), QString::fromLatin1(Line.left(40)))
        << "res/game-version.sha1: " << Name.toStdString();
  }
  EXPECT_EQ(Lines, 5);
}

}  // namespace
