#include "patcher/game/ZWalkText.h"

#include <QLocale>
#include <algorithm>
#include <cmath>

namespace {

const char16_t* Template(TZWalkText Id) {
  switch (Id) {
    case TZWalkText::FolderBlockedByFile:
      return u"Impossible de créer le dossier \"%1\" : un fichier porte ce nom.";
    case TZWalkText::PatchNoLongerApplies:
      return u"Le fichier \"%1\" ne correspond plus au patch \"%2\".";
    case TZWalkText::CrossesLink:
      return u"Le chemin \"%1\" passe par un lien symbolique (ou une jonction), \"%2\", que le "
             u"programme ne suit pas dans le dossier du jeu : aucun fichier n'a été modifié. "
             u"Remplacez ce lien par le dossier ou le fichier qu'il désigne, puis relancez le "
             u"programme.";
    case TZWalkText::SeveralMatches:
      return u"Le chemin \"%1\" de la liste correspond à plusieurs noms qui ne diffèrent que "
             u"par les majuscules : %2. Ne gardez que l'un d'eux, puis relancez le programme.";
    case TZWalkText::HiddenFolderIsFile:
      return u"Le nom \"%1\" est réservé au dossier de travail du programme, mais c'est un "
             u"fichier : aucun fichier n'a été modifié. Renommez ou déplacez ce fichier, puis "
             u"relancez le programme.";
    case TZWalkText::HiddenFolderIsLink:
      return u"Le nom \"%1\" est réservé au dossier de travail du programme, mais c'est un lien "
             u"symbolique (ou une jonction), que le programme ne suit pas : aucun fichier n'a été "
             u"modifié. Supprimez ce lien (pas ce vers quoi il mène), puis relancez le programme.";
    case TZWalkText::FolderBusy:
      return u"Une autre installation ou désinstallation est en cours sur le dossier du jeu "
             u"\"%1\" (dans une autre fenêtre du programme, ou avec zelt-pack).";
    case TZWalkText::FolderLockFailed:
      return u"Le dossier du jeu \"%1\" ne peut pas être réservé pour l'installation ou la "
             u"désinstallation : %2";
    case TZWalkText::WouldMakeFolder: return u"Dossier à créer : \"%1\"";
    case TZWalkText::WouldAddFile: return u"Fichier à ajouter : \"%1\"";
    case TZWalkText::WouldReplaceFile: return u"Fichier à remplacer : \"%1\"";
    case TZWalkText::WouldPatchFile: return u"Fichier à modifier : \"%1\"";
    case TZWalkText::WouldRemoveFile: return u"Fichier à supprimer : \"%1\"";
    case TZWalkText::WouldRemoveFolder: return u"Dossier à supprimer : \"%1\"";
    case TZWalkText::NothingToChange: return u"Aucun fichier à modifier.";
    case TZWalkText::NoSpaceInstall:
      return u"Espace disque insuffisant pour installer la traduction dans \"%1\" : il faut %2 "
             u"et il reste %3 sur ce disque. Libérez au moins %4, puis relancez le programme.";
    case TZWalkText::NoSpaceUninstall:
      return u"Espace disque insuffisant pour désinstaller la traduction de \"%1\" : il faut %2 "
             u"et il reste %3 sur ce disque. Libérez au moins %4, puis relancez le programme.";
    case TZWalkText::FolderNotMade: return u"Impossible de créer le dossier \"%1\" : %2";
    case TZWalkText::FolderNotRemoved: return u"Impossible de supprimer le dossier \"%1\" : %2";
    case TZWalkText::UndoCopyFailed:
      return u"Impossible de préparer l'annulation de la modification de \"%1\" : %2";
    case TZWalkText::DigestMismatch:
      return u"Le fichier \"%1\" n'a pas le contenu attendu après la modification (SHA-1 %2 au "
             u"lieu de %3).";
    case TZWalkText::Undoing: return u"Annulation des modifications déjà faites...";
    case TZWalkText::StepNotUndone: return u"Impossible d'annuler la modification de \"%1\" : %2";
    case TZWalkText::FileRestored: return u"Le fichier \"%1\" est rétabli dans son état d'origine.";
    case TZWalkText::AddedFileRemoved: return u"Le fichier ajouté \"%1\" est retiré.";
    case TZWalkText::AddedFolderRemoved: return u"Le dossier ajouté \"%1\" est retiré.";
    case TZWalkText::FolderRestored: return u"Le dossier \"%1\" est rétabli.";
    case TZWalkText::UnchangedInstall:
      return u"Aucun fichier du jeu n'a été modifié : rien n'a été installé.";
    case TZWalkText::UnchangedUninstall:
      return u"Aucun fichier du jeu n'a été modifié : la traduction est toujours installée.";
    case TZWalkText::UndoneInstall:
      return u"Le dossier du jeu est revenu à son état d'avant l'installation : rien n'a été "
             u"installé.";
    case TZWalkText::UndoneUninstall:
      return u"Le dossier du jeu est revenu à son état d'avant la désinstallation : la "
             u"traduction est toujours installée.";
    case TZWalkText::NotUndone:
      return u"Le dossier du jeu n'a pas pu être remis entièrement dans son état d'avant : le "
             u"programme s'en chargera à son prochain lancement.";
    case TZWalkText::LeftoversRemoved:
      return u"Les fichiers temporaires laissés dans \"%1\" sont supprimés.";
    case TZWalkText::InterruptedInstallFound:
      return u"Une installation interrompue a été trouvée dans \"%1\" : le dossier du jeu est "
             u"remis dans son état d'avant l'installation.";
    case TZWalkText::InterruptedUninstallFound:
      return u"Une désinstallation interrompue a été trouvée dans \"%1\" : le dossier du jeu est "
             u"remis dans son état d'avant la désinstallation.";
    case TZWalkText::RecoveredInstall:
      return u"Le dossier du jeu est revenu à son état d'avant l'installation.";
    case TZWalkText::RecoveredUninstall:
      return u"Le dossier du jeu est revenu à son état d'avant la désinstallation.";
    case TZWalkText::RecoveryNoticeInstall:
      return u"Une installation interrompue (programme fermé ou ordinateur arrêté en cours de "
             u"route) a été trouvée : le dossier du jeu a été remis dans son état d'avant "
             u"l'installation.\n\r\n\rVous pouvez relancer l'installation.";
    case TZWalkText::RecoveryNoticeUninstall:
      return u"Une désinstallation interrompue (programme fermé ou ordinateur arrêté en cours de "
             u"route) a été trouvée : le dossier du jeu a été remis dans son état d'avant la "
             u"désinstallation, la traduction est toujours installée.\n\r\n\rVous pouvez "
             u"relancer la désinstallation.";
    case TZWalkText::RecoveryFailed:
      return u"Le dossier du jeu \"%1\" n'a pas pu être remis dans son état d'avant "
             u"l'installation ou la désinstallation interrompue : voyez le journal.";
    case TZWalkText::DamagedJournal:
      return u"Le journal \"%1\" d'une installation ou d'une désinstallation interrompue est "
             u"endommagé : aucun fichier du jeu n'a été modifié. Vérifiez les fichiers du jeu "
             u"(Steam : Propriétés, Fichiers installés, Vérifier l'intégrité), puis supprimez le "
             u"dossier \"%2\".";
    case TZWalkText::JournalNotRemoved:
      return u"Le journal \"%1\" n'a pas pu être supprimé : le programme s'en chargera à son "
             u"prochain lancement.";
    case TZWalkText::LeftoversLeft:
      return u"Des fichiers temporaires laissés dans \"%1\" n'ont pas pu être supprimés (%2 sur "
             u"%3) : le programme réessaiera à son prochain lancement.";
    case TZWalkText::InterruptedInstallFoundDry:
      return u"Une installation interrompue a été trouvée dans \"%1\". Simulation : rien n'est "
             u"modifié ; le programme remettrait le dossier du jeu dans son état d'avant "
             u"l'installation :";
    case TZWalkText::InterruptedUninstallFoundDry:
      return u"Une désinstallation interrompue a été trouvée dans \"%1\". Simulation : rien "
             u"n'est modifié ; le programme remettrait le dossier du jeu dans son état d'avant la "
             u"désinstallation :";
    case TZWalkText::WouldRestoreFile: return u"Fichier à rétablir : \"%1\"";
    case TZWalkText::WouldRemoveAddedFile: return u"Fichier ajouté à retirer : \"%1\"";
    case TZWalkText::WouldRemoveAddedFolder: return u"Dossier ajouté à retirer : \"%1\"";
    case TZWalkText::WouldRestoreFolder: return u"Dossier à rétablir : \"%1\"";
    case TZWalkText::LeftoversWouldGo:
      return u"Des fichiers temporaires d'une installation ou d'une désinstallation terminée "
             u"restent dans \"%1\" : ils seraient supprimés.";
    case TZWalkText::RecoveryPendingDry:
      return u"La simulation s'arrête là : tant que le dossier du jeu n'a pas été remis en état, "
             u"on ne peut dire ce que ferait l'installation ou la désinstallation. Lancez le "
             u"programme (ou « zelt-pack status ») pour le remettre en état, puis recommencez.";
  }
  return u"";
}

}  // namespace

QString WalkTemplate(TZWalkText Id) { return QString::fromUtf16(Template(Id)); }

QString ByteCountText(qint64 Bytes, bool RoundUp) {
  if (Bytes < 1024) return QStringLiteral("%1 octets").arg(std::max<qint64>(Bytes, 0));
  const char16_t* const KUnits[] = {u"Ko", u"Mo", u"Go", u"To"};
  double Value = double(Bytes) / 1024;
  int Unit = 0;
  for (; Value >= 1024 && Unit < 3; ++Unit) Value /= 1024;
  const double Tenths = Value * 10;
  Value = (RoundUp ? std::ceil(Tenths - 1e-9) : std::round(Tenths)) / 10;
  return QLocale(QLocale::French).toString(Value, 'f', 1) + u' ' + QString::fromUtf16(KUnits[Unit]);
}
