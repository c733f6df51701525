/*
 * Registers a small table of French texts first, then tries the candidate folders in order and
 * stops at the first qtbase_fr that loads and installs. The application object owns the
 * translators, so it must exist before the call.
 */
#include "app/ZQtTranslations.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QTranslator>

namespace {

// The texts of Qt's widgets that its French translation lacks: the types that the file
// dialog's Type column shows.
class TZMissingQtTexts : public QTranslator {
 public:
  using QTranslator::QTranslator;
  // No file is loaded into this translator, so the base class would report it as empty.
  bool isEmpty() const override { return false; }
  QString translate(const char* Context, const char* Source, const char*, int) const override {
    static const struct {
      const char* Source;
      const char16_t* French;
    } KTexts[] = {{"Folder", u"Dossier"},      {"Drive", u"Lecteur"},  {"File", u"Fichier"},
                  {"Computer", u"Ordinateur"}, {"Network", u"Réseau"}, {"Trashcan", u"Corbeille"}};
    // A null string makes Qt ask the next translator.
    if (qstrcmp(Context, "QAbstractFileIconProvider") != 0) return QString();
    for (const auto& Text : KTexts)
      if (qstrcmp(Source, Text.Source) == 0) return QString::fromUtf16(Text.French);
    return QString();
  }
};

}  // namespace

QString LoadQtTranslations(const QString& ProgramDir, const QString& Embedded) {
  // Qt asks the latest installed translator first, so this table answers only where qtbase_fr,
  // installed after it, has no text.
  QCoreApplication::installTranslator(new TZMissingQtTexts(QCoreApplication::instance()));
  QStringList Folders;
  if (!ProgramDir.isEmpty()) Folders << QDir(ProgramDir).filePath(QStringLiteral("translations"));
  if (!Embedded.isEmpty()) Folders << Embedded;
  Folders << QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  for (const QString& Folder : Folders) {
    auto* Translator = new QTranslator(QCoreApplication::instance());
    if (Translator->load(QStringLiteral("qtbase_fr"), Folder) &&
        QCoreApplication::installTranslator(Translator))
      return Translator->filePath();
    delete Translator;
  }
  return QString();
}
