// Qt's French texts: found beside the program first, else in Qt's folder; once loaded,
// the edit box's own menu speaks French.
#include "app/ZQtTranslations.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>
#include <QTranslator>
#include <memory>

namespace {

QStringList MenuTexts() {
  QLineEdit Edit;
  std::unique_ptr<QMenu> Menu(Edit.createStandardContextMenu());
  QStringList Texts;
  for (const QAction* Item : Menu->actions())
    if (!Item->isSeparator()) Texts << Item->text().section(u'\t', 0, 0);
  return Texts;
}

void RemoveTranslators() {
  for (QTranslator* Translator : QCoreApplication::instance()->findChildren<QTranslator*>()) {
    QCoreApplication::removeTranslator(Translator);
    delete Translator;
  }
}

TEST(QtTranslations, TheEditBoxMenuIsFrenchFromEitherFolder) {
  const QString Installed =
      QDir(QLibraryInfo::path(QLibraryInfo::TranslationsPath)).filePath("qtbase_fr.qm");
  ASSERT_TRUE(QFile::exists(Installed)) << "Debian package qt6-translations-l10n";
  ASSERT_TRUE(MenuTexts().contains(QStringLiteral("&Paste")));

  // Without a folder beside the program and none compiled in: Qt's own.
  EXPECT_EQ(LoadQtTranslations(QString(), QString()), Installed);
  const QStringList French = MenuTexts();
  EXPECT_TRUE(French.contains(QStringLiteral("Co&ller"))) << French.join(u' ').toStdString();
  EXPECT_FALSE(French.contains(QStringLiteral("&Paste")));
  RemoveTranslators();

  // A release archive's "translations" folder beside the program comes first.
  QTemporaryDir Program;
  ASSERT_TRUE(QDir(Program.path()).mkdir(QStringLiteral("translations")));
  const QString Beside = Program.filePath("translations/qtbase_fr.qm");
  ASSERT_TRUE(QFile::copy(Installed, Beside));
  EXPECT_EQ(LoadQtTranslations(Program.path()), Beside);
  EXPECT_TRUE(MenuTexts().contains(QStringLiteral("Co&ller")));
  // The file dialog's types, which Qt's translation lacks, are French too (on Windows
  // the system names them, in its own language).
#ifndef _WIN32
  EXPECT_EQ(QFileIconProvider().type(QFileInfo(Program.path())), QStringLiteral("Dossier"));
#endif
  RemoveTranslators();
  EXPECT_TRUE(MenuTexts().contains(QStringLiteral("&Paste")));

  // The program of one file carries it in its resources: used before Qt's folder,
  // after the folder beside the program.
  QTemporaryDir Resources;
  const QString Compiled = Resources.filePath("qtbase_fr.qm");
  ASSERT_TRUE(QFile::copy(Installed, Compiled));
  EXPECT_EQ(LoadQtTranslations(QString(), Resources.path()), Compiled);
  EXPECT_TRUE(MenuTexts().contains(QStringLiteral("Co&ller")));
  RemoveTranslators();
  EXPECT_EQ(LoadQtTranslations(Program.path(), Resources.path()), Beside);
  RemoveTranslators();
  // A build without them compiled in: the default resource folder is empty, Qt's
  // folder serves.
  if (!QFile::exists(QString::fromUtf16(KEmbeddedQtTranslations) +
                     QStringLiteral("/qtbase_fr.qm"))) {
    EXPECT_EQ(LoadQtTranslations(QString()), Installed);
  }
  RemoveTranslators();
}

}  // namespace
