// zelt-pack convert and dump: the list's INI source form to its binary form and back.
#include <cstdio>

#include "patcher/text/ZListFormat.h"
#include "patcher/text/ZTextPatcher.h"
#include "patcher/report/ZReport.h"
#include "tools/ZeltPack.h"

namespace {

// One "[ERROR] " line per line of Text, on standard error.
void PrintErrorLines(const QString& Text) {
  // split() keeps empty parts, so a blank line inside a message still gets its prefix, and an
  // empty text prints one bare prefix.
  for (const QString& Line : Text.split(u'\n')) PrintErr(QStringLiteral("[ERROR] ") + Line);
}

// The message tables have no text for the conversion's codes ("Inconnue"): this
// sentence tells the list's author what is wrong and where.
QString ConvertSentence(TZTextPatcherError Code, const QString& File, const QString& Section) {
  // This sentence stays for a code that the switch does not name.
  const char16_t* Text = u"Erreur %d de conversion de la liste \"%s\".";
  switch (Code) {
    case ZTPError::IniMissing: Text = u"Erreur %d : la liste source \"%s\" est introuvable."; break;
    case ZTPError::IniInUse:
      Text =
          u"Erreur %d : la liste source \"%s\" est en lecture seule ou utilisée par une autre "
          u"application.";
      break;
    case ZTPError::IniUnreadable:
      Text = u"Erreur %d : impossible d'ouvrir la liste source \"%s\" en lecture.";
      break;
    case ZTPError::IniNoFilesCount:
      Text =
          u"Erreur %d : la liste \"%s\" n'a pas de section [MAIN] avec une clé FilesCount "
          u"entre 1 et 65535.";
      break;
    case ZTPError::IniSectionMissing:
      Text = u"Erreur %d : la liste \"%s\" n'a pas de section [%s] ; cette entrée est ignorée.";
      break;
    case ZTPError::IniSectionInvalid:
      Text =
          u"Erreur %d : la section [%3] de la liste \"%s\" ne décrit pas une entrée valide (Tag "
          u"$A, $P ou $D, File autre que \"null\") ; cette entrée est ignorée.";
      break;
    case ZTPError::IniNoEntry:
      Text = u"Erreur %d : aucune entrée valide, la liste \"%s\" n'a pas été écrite.";
      break;
    case ZTPError::IniTooManyEntries:
      Text =
          u"Erreur %d : plus de 255 entrées valides, trop pour une liste ; \"%s\" n'a pas été "
          u"écrite.";
      break;
  }
  // 5004 names the section after the file; 5005 names it first.
  QString Sentence = QString::fromUtf16(Text);
  // Here the section stands before the file, against the order of the values. It is put in at %3
  // first, which leaves %d and %s for Code and File: section 7 of a.ini reads "la section [7] de
  // la liste "a.ini"".
  if (Code == ZTPError::IniSectionInvalid) {
    Sentence.replace(QStringLiteral("%3"), Section);
    return FillTemplate(Sentence, {Code, File});
  }
  // Only the sentence for a missing section has a place for Section; for the others it is a spare
  // last value.
  return FillTemplate(Sentence, {Code, File, Section});
}

}  // namespace

// The handlers must be set before Convert() runs, since the error count and the messages come from
// them.
int CmdConvert(const QStringList& Args) {
  if (Args.size() != 2) return UsageError(QStringLiteral("convert SOURCE.ini DESTINATION"));
  TZTextPatcher Patcher;
  int Errors = 0;
  // Each failure prints two texts: the message table's entry for the code, then the sentence that
  // says what is wrong and where.
  auto Failed = [&](TZTextPatcherError Code, const QString& File, const QString& Section) {
    ++Errors;
    PrintErrorLines(FillTemplate(TextPatcherErrorMessage(Code), {File}));
    PrintErrorLines(ConvertSentence(Code, File, Section));
  };
  Patcher.OnConvertListReadError() = [&](TZTextPatcher*, TZTextPatcherError Code,
                                         const QString& File,
                                         const QString& Line) { Failed(Code, File, Line); };
  // This event carries no section, so an empty one is passed on.
  Patcher.OnConvertListWriteError() = [&](TZTextPatcher*, TZTextPatcherError Code,
                                          const QString& File) { Failed(Code, File, QString()); };
  Patcher.OnConvertListWriteComplete() = [](TZTextPatcher*, const QString& File, qint32 Written,
                                            qint32) {
    PrintOut(FillTemplate(QStringLiteral("[INFO ] Liste \"%s\" écrite : %d entrée(s)."),
                          {File, Written}));
  };
  Patcher.Convert(Args[0], Args[1]);
  // A skipped entry counts as an error too, so the list may be written, with its [INFO ] line, and
  // the command still returns KExitFailed.
  return Errors == 0 && Patcher.LastError() == 0 ? KExitOk : KExitFailed;
}

int CmdDump(const QStringList& Args) {
  if (Args.size() != 1) return UsageError(QStringLiteral("dump LISTE"));
  TZTextPatcher Patcher;
  int Errors = 0;
  // Tells a load that never reached its start event from one that failed further on and may still
  // have entries to show.
  bool HeaderRead = false;
  Patcher.OnLoadFileStart() = [&](TZTextPatcher*, const QString&) { HeaderRead = true; };
  Patcher.OnLoadFileError() = [&](TZTextPatcher*, TZTextPatcherError Code, const QString& File,
                                  qint64 Offset) {
    ++Errors;
    const QString Message = TextPatcherErrorMessage(Code);
    // The message for an invalid entry is filled with the offset in the list, the others with the
    // file name.
    PrintErrorLines(Code == ZTPError::ListEntryInvalid ? FillTemplate(Message, {Offset})
                                                       : FillTemplate(Message, {File}));
  };
  Patcher.Load(Args[0]);
  if (!HeaderRead) return KExitFailed;
  // The entries that loaded, also from a damaged list: in the list's own code page.
  QByteArray Text;
  // The whole text is built before any output, so a list that INI cannot represent leaves no
  // partial source on standard output.
  if (!ListAsIni(Patcher.FileHeaders(), Text)) {
    PrintErr(FillTemplate(QStringLiteral("[ERROR] La liste \"%s\" contient un texte sur plusieurs "
                                         "lignes, qu'un fichier INI ne peut pas représenter."),
                          {Args[0]}));
    return KExitFailed;
  }
  // The bytes go out unchanged, by their length; PrintOut works on a QString, which would need
  // them decoded first.
  std::fwrite(Text.constData(), 1, static_cast<std::size_t>(Text.size()), stdout);
  std::fflush(stdout);
  // A damaged list can print its readable entries and still return KExitFailed, so a caller must
  // look at the status and not at the output alone.
  return Errors == 0 && Patcher.LastError() == 0 ? KExitOk : KExitFailed;
}
