// The paths that the Windows seam hands to the W calls. (Wine takes long paths in
// either form; Windows wants the long form past MAX_PATH.)
#define NOMINMAX
#define WIN32_LEAN_AND_MEAN
#include <gtest/gtest.h>
#include <windows.h>

#include <QDir>
#include <QTemporaryDir>

#include "platform/ZFileSystem.h"

namespace {

TEST(WinApiPath, LongPathsTakeTheLongFormAndShortOnesStayAsTheyAre) {
  const QString Deep = QString(QStringLiteral("\\dossier")).repeated(40);  // 320 characters
  struct {
    QString Path;
    QString Expected;
  } const Cases[] = {
      {QStringLiteral("C:/Jeux/DRX/gameinfo.txt"), QStringLiteral("C:\\Jeux\\DRX\\gameinfo.txt")},
      {QStringLiteral("C:") + Deep + QStringLiteral("\\f.txt"),
       QStringLiteral("\\\\?\\C:") + Deep + QStringLiteral("\\f.txt")},
      // The long form passes "." and ".." and slashes on as they are: the seam resolves them.
      {QStringLiteral("C:") + Deep + QStringLiteral("/./x/../f.txt"),
       QStringLiteral("\\\\?\\C:") + Deep + QStringLiteral("\\f.txt")},
      {QStringLiteral("\\\\serveur\\jeux") + Deep,
       QStringLiteral("\\\\?\\UNC\\serveur\\jeux") + Deep},
      {QStringLiteral("\\\\?\\C:") + Deep, QStringLiteral("\\\\?\\C:") + Deep},
  };
  for (const auto& Case : Cases)
    EXPECT_EQ(WinApiPath(Case.Path).toStdString(), Case.Expected.toStdString())
        << Case.Path.toStdString();
}

TEST(WinApiPath, ALongRelativePathIsMadeAbsolute) {
  const QString Relative = QString(QStringLiteral("dossier\\")).repeated(35) + QStringLiteral("f");
  const QString Result = WinApiPath(Relative);
  EXPECT_TRUE(Result.startsWith(QStringLiteral("\\\\?\\"))) << Result.toStdString();
  EXPECT_TRUE(Result.endsWith(QStringLiteral("\\dossier\\f"))) << Result.toStdString();
  EXPECT_EQ(Result.mid(4, 2).toUpper(), QDir::currentPath().left(2).toUpper());  // the drive
}

// The program's own folders start with a dot: hidden on Windows as elsewhere.
TEST(WinFolders, AFolderNamedWithALeadingDotIsHidden) {
  QTemporaryDir Dir;
  for (const char* Name : {".cache", "visible"}) {
    const QString Path = QDir::toNativeSeparators(Dir.filePath(QString::fromLatin1(Name))) + u'\\';
    ASSERT_TRUE(NativeFileSystem().MakeFolder(Path, nullptr)) << Name;
    const DWORD Attributes = GetFileAttributesW(WinApiPath(Path).toStdWString().c_str());
    ASSERT_NE(Attributes, INVALID_FILE_ATTRIBUTES) << Name;
    EXPECT_EQ((Attributes & FILE_ATTRIBUTE_HIDDEN) != 0, Name[0] == '.') << Name;
  }
}

// A folder's handle is flushed (FlushFileBuffers with FILE_FLAG_BACKUP_SEMANTICS), which a
// walk needs before its journal goes: it must not fail on the volumes the tests run on.
TEST(WinFolders, AFolderIsFlushedThroughItsHandle) {
  QTemporaryDir Dir;
  TZOsError Error;
  EXPECT_TRUE(NativeFileSystem().SyncFolder(QDir::toNativeSeparators(Dir.path()), &Error))
      << Error.Text().toStdString();
  EXPECT_FALSE(
      NativeFileSystem().SyncFolder(QDir::toNativeSeparators(Dir.filePath("none")), &Error));
}

}  // namespace
