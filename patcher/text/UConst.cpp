#include "patcher/text/UConst.h"

namespace {

const char16_t* const KUnknown = u"Inconnue";

const char16_t* const KCannotAccess =
    u"Impossible d'accèder au fichier \"%s\".\nLe fichier est utilisé par une autre application";
const char16_t* const KCannotRead = u"Impossible de lire le fichier \"%s\"";
const char16_t* const KCannotDelete = u"Impossible de supprimer le fichier \"%s\"";

const char16_t* TextPatcherTemplate(TZTextPatcherError Code) {
  switch (Code) {
    case 1000: return u"Impossible de copier \"%s\".\nFichier introuvable";
    case 1001: return KCannotAccess;
    case 1002: return KCannotRead;
    case 1003: return u"Impossible de créer le fichier \"%s\"";
    case 1004: return u"Impossible d'écrire dans le fichier \"%s\"";
    case 1005: return KCannotDelete;
    case 1006: return u"Impossible de renommer le fichier \"%s\"";
    case 2000: return u"Impossible de charger le patch \"%s\". \nFichier introuvable";
    case 2001: return u"Impossible de localiser le fichier à patcher \"%s\".\nFichier introuvable";
    case 2002:
      return u"Impossible d'accèder au patch \"%s\".\nLe fichier est utilisé par une autre application";
    case 2003:
      return u"Impossible d'accèder au fichier à patcher \"%s\".\nLe fichier est utilisé par une "
             u"autre application";
    case 2004: return u"Impossible de lire le fichier patch \"%s\"";
    case 2005: return u"Impossible d'éditer le fichier à patcher \"%s\"";
    case 2006: return u"Le fichier patch \"%s\" est vide ou dans un format incorrect";
    case 2007: return u"La valeur de la ligne (%d) est hors limite";
    case 2008: return u"Impossible de patcher la ligne %d.\nLes valeurs à remplacer ne correspondent pas";
    case 3000: return u"Impossible de supprimer le fichier \"%s\".\nFichier introuvable";
    case 3001: return KCannotAccess;
    case 3002: return KCannotDelete;
    case 4000: return u"Impossible de charger le fichier \"%s\".\nFichier introuvable";
    case 4001: return KCannotAccess;
    case 4002: return KCannotRead;
    case 4003: return u"L'entête du fichier \"%s\" est invalide";
    case 4004:
      return u"Impossible de charger les informations du fichier à l'offset %d, format invalide";
    case 6000: return u"Le format du patch \"%s\" est invalide";
    case 6001: return u"Format invalide à la ligne %d dans le fichier patch \"%s\"";
    case 6002:
      return u"Le numéro de ligne n'a pas été trouvé précédemment, la ligne %d à été ignorée";
    default: return KUnknown;  // also 5000 to 5006, which have no message
  }
}

const char16_t* DRPatcherTemplate(TZDRPatcherError Code) {
  switch (Code) {
    case 1000: return u"Impossible de localiser le fichier \"%s\".\n\r\n\rFermeture du programme.";
    case 1001:
      return u"Le fichier \"%s\"\n\rest corrompu.\n\rVeuillez retélécharger l'archive présent sur "
             u"notre site internet puis relancez le patcheur.\n\r\n\rFermeture du programme.";
    case 1002:
      return u"Impossible de lire les informations relatives à votre installation Steam : \n\r"
             u"Steam n'est pas installé ou les clés registre ne sont pas accessibles.\n\r\n\r"
             u"Si Steam est bien installé sur votre ordinateur, utilisez la méthode\n\r"
             u"d'installation manuelle décrite dans le fichier \"lisez-moi.txt\"\n\r\n\r"
             u"Fermeture du programme.";
    default: return KUnknown;
  }
}

}  // namespace

QString TextPatcherErrorMessage(TZTextPatcherError Code) {
  return QString::fromUtf16(TextPatcherTemplate(Code));
}

QString DRPatcherErrorMessage(TZDRPatcherError Code) {
  return QString::fromUtf16(DRPatcherTemplate(Code));
}

QString CorruptedDataMessage() {
  return QStringLiteral(
      "Les fichiers locaux sont corrompus et/ou ont été modifiés et ne peuvent donc pas\n\r"
      "être utilisés pour des raisons de sécurité.\n\r"
      "Veuillez retélécharger l'archive présent sur notre site internet puis relancez le "
      "patcheur.\n\r\n\rFermeture du programme.");
}
