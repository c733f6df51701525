/*
 * Holds the French texts of the program as constants and turns codes into messages. Two private
 * switches map a code of the text patcher or of the game patcher to a static template, and the
 * public functions copy that template into a QString with its "%s" and "%d" still unfilled. For a
 * file in use, TextPatcherErrorMessage also swaps the reason sentence for the one that was found.
 * The remaining functions build complete dialog texts from fixed parts and the caller's strings.
 * Nothing here keeps state between calls.
 */
#include "patcher/text/UConst.h"

#include "platform/ZOsErrorText.h"

namespace {

// The common answer of both tables for a code they do not list.
const char16_t* const KUnknown = u"Inconnue";

// The two reasons of a file in use, the second line of its message.
const char16_t* const KHeldByAnother = u"Le fichier est utilisé par une autre application";
// This sentence and the next two take the place of KHeldByAnother. They carry their own full stop
// because the templates have none after the reason.
const char16_t* const KReadOnly = u"Le fichier est en lecture seule.";
const char16_t* const KDenied = u"Vous n'avez pas les droits nécessaires pour modifier ce fichier.";
const char16_t* const KOnReadOnlyVolume = u"Le fichier se trouve sur un disque en lecture seule.";

// The second line must stay identical to KHeldByAnother, which TextPatcherErrorMessage searches
// for. If one is reworded without the other, nothing is replaced and a read-only file is reported
// as used by another application.
const char16_t* const KCannotAccess =
    u"Impossible d'accéder au fichier \"%s\".\nLe fichier est utilisé par une autre application";
const char16_t* const KCannotRead = u"Impossible de lire le fichier \"%s\"";
const char16_t* const KCannotDelete = u"Impossible de supprimer le fichier \"%s\"";

// Returns a pointer to a static literal: never null, and not to be freed. Several codes share a
// text, for instance 1001, 3001 and 4001.
const char16_t* TextPatcherTemplate(TZTextPatcherError Code) {
  switch (Code) {
    case ZTPError::CopySourceMissing: return u"Impossible de copier \"%s\".\nFichier introuvable";
    case ZTPError::CopySourceInUse: return KCannotAccess;
    case ZTPError::CopySourceUnreadable: return KCannotRead;
    case ZTPError::CopyTempNotCreated: return u"Impossible de créer le fichier \"%s\"";
    case ZTPError::CopyWriteFailed: return u"Impossible d'écrire dans le fichier \"%s\"";
    case ZTPError::CopyDestNotRemovable: return KCannotDelete;
    case ZTPError::CopyRenameFailed: return u"Impossible de renommer le fichier \"%s\"";
    case ZTPError::CopySourceChanged:
      return u"Le fichier \"%s\" de la traduction est endommagé : il a changé depuis sa "
             u"vérification (modifié par un autre programme, disque défaillant ou archive encore "
             u"en cours de décompression) et n'a pas été installé.\nVeuillez retélécharger "
             u"l'archive présente sur notre site internet puis relancer le programme.";
    case ZTPError::PatchFileMissing:
      return u"Impossible de charger le patch \"%s\".\nFichier introuvable";
    case ZTPError::PatchTargetMissing:
      return u"Impossible de localiser le fichier à patcher \"%s\".\nFichier introuvable";
    // Worded apart from KCannotAccess, yet this text and the next must also contain the
    // KHeldByAnother sentence word for word. It is split over two literals here, which the
    // compiler joins, so a search of the source for the whole sentence does not find these two.
    case ZTPError::PatchFileInUse:
      return u"Impossible d'accéder au patch \"%s\".\nLe fichier est utilisé par une autre "
             u"application";
    case ZTPError::PatchTargetInUse:
      return u"Impossible d'accéder au fichier à patcher \"%s\".\nLe fichier est utilisé par une "
             u"autre application";
    case ZTPError::PatchFileUnreadable: return u"Impossible de lire le fichier patch \"%s\"";
    case ZTPError::PatchTargetNotEditable:
      return u"Impossible d'éditer le fichier à patcher \"%s\"";
    case ZTPError::PatchFileEmpty:
      return u"Le fichier patch \"%s\" est vide ou dans un format incorrect";
    // Takes the line number and no path; a path passed as the first value would land in the "%d".
    case ZTPError::PatchLineOutOfRange: return u"La valeur de la ligne (%d) est hors limite";
    case ZTPError::PatchLineMismatch:
      return u"Impossible de patcher la ligne %d.\nLes valeurs à remplacer ne correspondent pas";
    // The 256 Mo here and in the next message are plain text, not computed from KTextFileLimit:
    // whoever changes the limit must change both sentences.
    case ZTPError::PatchTargetTooLarge:
      return u"Le fichier à patcher \"%s\" est trop grand : un fichier texte du jeu ne dépasse "
             u"pas 256 Mo.\nRemettez-y le fichier d'origine (réinstallez les fichiers du mod "
             u"Duskreach 1.0), puis relancez le programme.";
    case ZTPError::PatchFileTooLarge:
      return u"Le patch \"%s\" est trop grand : un fichier patch ne dépasse pas 256 Mo.";
    case ZTPError::DeleteFileMissing:
      return u"Impossible de supprimer le fichier \"%s\".\nFichier introuvable";
    case ZTPError::DeleteFileInUse: return KCannotAccess;
    case ZTPError::DeleteFailed: return KCannotDelete;
    case ZTPError::ListMissing:
      return u"Impossible de charger le fichier \"%s\".\nFichier introuvable";
    case ZTPError::ListInUse: return KCannotAccess;
    case ZTPError::ListUnreadable: return KCannotRead;
    case ZTPError::ListHeaderInvalid: return u"L'en-tête du fichier \"%s\" est invalide";
    case ZTPError::ListEntryInvalid:
      return u"Impossible de charger les informations du fichier à l'offset %d, format invalide";
    case ZTPError::PatchHeaderInvalid: return u"Le format du patch \"%s\" est invalide";
    // The number comes before the path, so the values must be given in that order, since they are
    // filled from left to right.
    case ZTPError::PatchLineNumberInvalid:
      return u"Format invalide à la ligne %d dans le fichier patch \"%s\"";
    case ZTPError::PatchTextBeforeLineNumber:
      return u"Le numéro de ligne n'a pas été trouvé précédemment, la ligne %d a été ignorée";
    // Codes are plain quint16 values, so the compiler does not point out an enumerator without a
    // case: a code added to ZTPError shows this text until it gets one.
    default: return KUnknown;  // also 5000 to 5006, which have no message
  }
}

// Both error types are aliases of quint16, so a code handed to the wrong table still compiles:
// 1000 means a missing list file here and a missing copy source in the other. These texts break
// lines with "\n\r", where the other table uses "\n".
const char16_t* DRPatcherTemplate(TZDRPatcherError Code) {
  switch (Code) {
    case ZDRPError::ListNotFound:
      return u"Impossible de localiser le fichier \"%s\".\n\r\n\rFermeture du programme.";
    case ZDRPError::ListDamaged:
      return u"Le fichier \"%s\"\n\rest corrompu.\n\rVeuillez retélécharger l'archive présente sur "
             u"notre site internet puis relancer le programme.\n\r\n\rFermeture du programme.";
    case ZDRPError::SteamNotFound:
      return u"Impossible de lire les informations relatives à votre installation Steam :\n\r"
             u"Steam n'est pas installé ou les clés de registre ne sont pas accessibles.\n\r\n\r"
             u"Si Steam est bien installé sur votre ordinateur, utilisez la méthode\n\r"
             u"d'installation manuelle décrite dans le fichier \"lisez-moi.txt\".\n\r\n\r"
             u"Fermeture du programme.";
    default: return KUnknown;
  }
}

}  // namespace

// Code chooses the template and Use can only change its reason. With 1001 and ReadOnly the second
// line becomes "Le fichier est en lecture seule."; with 1000, whose text lacks the sentence, Use
// has no effect.
QString TextPatcherErrorMessage(TZTextPatcherError Code, TZFileUse Use) {
  QString Template = QString::fromUtf16(TextPatcherTemplate(Code));
  const char16_t* Reason = nullptr;
  // Free and Held leave Reason null and so keep the template's own sentence. With no default, a
  // compiler that warns about switches can point out a value added to TZFileUse.
  switch (Use) {
    case TZFileUse::ReadOnly: Reason = KReadOnly; break;
    case TZFileUse::Denied: Reason = KDenied; break;
    case TZFileUse::ReadOnlyVolume: Reason = KOnReadOnlyVolume; break;
    case TZFileUse::Free:
    case TZFileUse::Held: break;
  }
  if (Reason) Template.replace(QString::fromUtf16(KHeldByAnother), QString::fromUtf16(Reason));
  return Template;
}

QString OsCauseSentence(int Code) {
  // The causes known here get a fixed sentence with its full stop; Other goes on to the system's
  // description.
  switch (OsCause(Code)) {
    case TZOsCause::DiskFull: return QStringLiteral("Le disque est plein.");
    case TZOsCause::AccessDenied:
      return QStringLiteral("Vous n'avez pas les droits nécessaires pour écrire dans ce dossier.");
    case TZOsCause::ReadOnlyVolume: return QStringLiteral("Le disque est en lecture seule.");
    case TZOsCause::Other: break;
  }
  // Must come before the description is built: the full stop added at the end would make the
  // result for 0 non-empty, and callers could no longer tell that there is no cause to show.
  if (Code == 0) return QString();
  QString Text = OsErrorDescription(Code);
  // Indexing an empty QString is out of range, hence the test. A description "disque plein" comes
  // out as "Disque plein."
  if (!Text.isEmpty()) Text[0] = Text[0].toUpper();
  return Text + u'.';
}

QString DRPatcherErrorMessage(TZDRPatcherError Code) {
  return QString::fromUtf16(DRPatcherTemplate(Code));
}

QString CorruptedDataMessage(const QString& BadFile) {
  // The line break belongs to this piece, so without a file no blank line is left between the two
  // paragraphs. The path is put in by arg here, before the pieces are joined, so a "%" in it is
  // not taken for a place marker later.
  const QString Named =
      BadFile.isEmpty() ? QString() : QStringLiteral("Fichier en cause : \"%1\"\n\r").arg(BadFile);
  return QStringLiteral(
             "Les fichiers locaux sont corrompus et/ou ont été modifiés et ne peuvent donc pas\n\r"
             "être utilisés pour des raisons de sécurité.\n\r") +
         Named +
         QStringLiteral(
             "Veuillez retélécharger l'archive présente sur notre site internet puis relancer le "
             "programme.\n\r\n\rFermeture du programme.");
}

// Complete as it stands, with nothing to fill. Unlike the SteamNotFound template it does not
// announce that the program closes, since the player is asked to type the folder in its window.
QString SteamMissingMessage() {
  return QStringLiteral(
      "Impossible de lire les informations relatives à votre installation Steam : le dossier "
      "de Duskreach n'a pas été trouvé.\n\r\n\r"
      "Vous pouvez l'indiquer vous-même : cliquez sur le chemin affiché dans la fenêtre "
      "principale, saisissez le dossier du jeu (le dossier DRX du dossier sourcemods de "
      "Steam), puis appuyez sur Entrée.");
}

// Ends without a line break: the caller has to separate the folders from it.
QString SearchedFoldersHeading() { return QStringLiteral("Dossiers où il a été cherché :"); }

// Builds the text from the top down: outcome, first problem, state of the folder, pointer to the
// logs, blank line, advice. An empty FirstProblem or FolderState drops its whole line, break
// included.
QString RunErrorsMessage(bool Install, const QString& FolderState, const QString& FirstProblem,
                         bool Permission) {
  const QString Break = QStringLiteral("\n\r");
  QString Message = Install ? QStringLiteral(
                                  "Une ou plusieurs erreurs critiques se sont produites lors de "
                                  "l'installation.")
                            : QStringLiteral(
                                  "Une ou plusieurs erreurs critiques se sont produites lors de la "
                                  "désinstallation.");
  Message += Break;
  if (!FirstProblem.isEmpty()) {
    QString Problem = FirstProblem;
    // Engine messages break lines with "\n" and this dialog with "\n\r". FirstProblem must
    // therefore come with bare line feeds: a "\n\r" already in it would turn into "\n\r\r".
    Problem.replace(QStringLiteral("\n"), Break);
    Message += QStringLiteral("Premier problème : ") + Problem + Break;
  }
  if (!FolderState.isEmpty()) Message += FolderState + Break;
  Message += QStringLiteral("Consultez les logs pour plus d'informations.") + Break + Break;
  // Comes before the choice on Install, so the advice about rights replaces the manual method for
  // an installation and a removal alike.
  if (Permission)
    return Message + QStringLiteral(
                         "Votre compte n'a pas le droit de modifier les fichiers du jeu : donnez-"
                         "lui le droit d'écrire dans le dossier du jeu (ou ôtez la lecture seule), "
                         "puis relancez le programme.");
  return Message +
         (Install
              ? QStringLiteral("Si les erreurs persistent, essayez l'installation manuelle (voir "
                               "le fichier \"lisez-moi.txt\").")
              : QStringLiteral("Si les erreurs persistent, essayez la désinstallation manuelle "
                               "(voir le fichier \"lisez-moi.txt\")."));
}

QString RunSuccessMessage(bool Install, const QString& WebPage, const QString& Upgrade) {
  // A non-empty Upgrade wins over Install, and is given without a final full stop because the
  // sentence adds one. The outer parentheses are needed: "+" binds tighter than "?:", and without
  // them the invitation and the address would follow the removal text alone. WebPage is appended,
  // not passed through arg, so percent codes in an address stay intact.
  return (!Upgrade.isEmpty()
              ? QStringLiteral("La mise à jour s'est déroulée avec succès : %1.").arg(Upgrade)
          : Install ? QStringLiteral("L'installation s'est déroulée avec succès.")
                    : QStringLiteral("La désinstallation s'est déroulée avec succès.")) +
         QStringLiteral(
             "\n\r\n\rN'oubliez pas de visiter régulièrement notre site web pour d'éventuelles "
             "mises à jour :\n\r") +
         WebPage;
}
