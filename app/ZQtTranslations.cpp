/*
 * Tries the folders in order and keeps the first translator that both loads and installs; that one
 * belongs to the application object.
 */
#include "app/ZQtTranslations.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QTranslator>

QString LoadQtTranslations(const QString& ProgramDir) {
  const QStringList Folders{QDir(ProgramDir).filePath(QStringLiteral("translations")),
                            QLibraryInfo::path(QLibraryInfo::TranslationsPath)};
  for (const QString& Folder : Folders) {
    // With ProgramDir empty, the first path would be relative and searched in the current
    // directory.
    if (ProgramDir.isEmpty() && Folder == Folders.first()) continue;
    auto* Translator = new QTranslator(QCoreApplication::instance());
    if (Translator->load(QStringLiteral("qtbase_fr"), Folder) &&
        QCoreApplication::installTranslator(Translator))
      return Translator->filePath();
    delete Translator;
  }
  return QString();
}
