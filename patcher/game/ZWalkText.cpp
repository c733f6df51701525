/*
 * Holds the French sentences shown for an installation, a removal, a recovery or a dry run, and
 * writes byte counts in French. Template maps an identifier to a constant text with numbered
 * places, and WalkTemplate hands that text out as a QString with its places still open, so filling
 * them is left to the caller. Some texts are whole sentences, others are fragments worded to stand
 * in a place of another, so letter case and final punctuation have to agree between the two.
 * ByteCountText is apart from the table and gives the short form that suits the places for
 * amounts. Nothing here keeps state or touches a file.
 */
#include "patcher/game/ZWalkText.h"

#include <QLocale>
#include <algorithm>
#include <cmath>

namespace {

// The returned pointer is to a string literal, which lives as long as the program, so nobody
// releases it. The numbers of the places are the contract with the callers: a rewording may put %2
// before %1 in the sentence, but renumbering them would swap the arguments. The switch has no
// default, so a compiler that checks enum switches can name an identifier that has no text.
const char16_t* Template(TZWalkText Id) {
  switch (Id) {
    // Names the cause itself and so has one place; FolderNotMade opens with the same words but
    // takes the cause as %2.
    case TZWalkText::FolderBlockedByFile:
      return u"Impossible de créer le dossier \"%1\" : un fichier porte ce nom.";
    case TZWalkText::PatchNoLongerApplies:
      return u"Le fichier \"%1\" ne correspond plus au patch \"%2\".";
    // %1 is the whole path, %2 the link met on it. Like several texts below, it states that no
    // file was changed, so it suits only a refusal made before the first change.
    case TZWalkText::CrossesLink:
      return u"Le chemin \"%1\" passe par un lien symbolique (ou une jonction), \"%2\", que le "
             u"programme ne suit pas dans le dossier du jeu : aucun fichier n'a été modifié. "
             u"Remplacez ce lien par le dossier ou le fichier qu'il désigne, puis relancez le "
             u"programme.";
    // Possible where the file system tells letter case apart: "Maps" and "maps" can both exist
    // while the list means one. %2 takes the names found, so that the player can choose.
    case TZWalkText::SeveralMatches:
      return u"Le chemin \"%1\" de la liste correspond à plusieurs noms qui ne diffèrent que "
             u"par les majuscules : %2. Ne gardez que l'un d'eux, puis relancez le programme.";
    case TZWalkText::HiddenFolderIsFile:
      return u"Le nom \"%1\" est réservé au dossier de travail du programme, mais c'est un "
             u"fichier : aucun fichier n'a été modifié. Renommez ou déplacez ce fichier, puis "
             u"relancez le programme.";
    // The text insists on deleting the link and not its target, which may hold files of the
    // player's.
    case TZWalkText::HiddenFolderIsLink:
      return u"Le nom \"%1\" est réservé au dossier de travail du programme, mais c'est un lien "
             u"symbolique (ou une jonction), que le programme ne suit pas : aucun fichier n'a été "
             u"modifié. Supprimez ce lien (pas ce vers quoi il mène), puis relancez le programme.";
    // Kept game files are named "o" and their digest, which says nothing of where they belong.
    // Only the record's "restore" lines tie a digest to a path, so without a readable record the
    // removal cannot give them back and has to stop. Compare DamagedRecord, where the work can go
    // on.
    case TZWalkText::KeptWithoutRecord:
      return u"La fiche de la traduction installée, \"%1\", ne peut pas être lue, et des "
             u"fichiers du jeu que la traduction a remplacés sont gardés à côté d'elle : la "
             u"désinstallation ne peut pas savoir lesquels rendre. Aucun fichier n'a été modifié. "
             u"Relancez le programme ; si la fiche reste illisible, réinstallez les fichiers du "
             u"mod Duskreach 1.0, puis supprimez le dossier \".zelt-walk\" du jeu.";
    case TZWalkText::NotARegularFile:
      return u"Le nom \"%1\" n'est pas celui d'un fichier ordinaire (c'est un dossier, un tube, "
             u"une socket ou un périphérique) : le programme ne peut ni le remplacer ni le "
             u"garder pour le rendre ensuite. Aucun fichier n'a été modifié. Déplacez ou "
             u"supprimez ce qui porte ce nom, puis relancez le programme.";
    // Renames and hard links work only within one volume, so a folder mounted from elsewhere
    // cannot be part of a walk done in one go. %1 is the folder on the other volume, %2 the game
    // folder.
    case TZWalkText::OtherVolume:
      return u"Le dossier \"%1\" est sur un autre disque (ou une autre partition) que le dossier "
             u"du jeu \"%2\" : un point de montage ou une jonction s'y trouve. La traduction ne "
             u"peut être installée ou retirée qu'en une fois, sur un seul disque : aucun fichier "
             u"n'a été modifié. Remplacez ce point de montage par un vrai dossier (ou déplacez "
             u"le jeu entier sur un seul disque), puis relancez le programme.";
    // About the archive's removal list. ReadWalkRecord applies the same rule to the installed
    // record, but there the record is dropped as damaged.
    case TZWalkText::GameFileNotDeleted:
      return u"La liste de désinstallation demande de supprimer \"%1\", l'un des fichiers qui "
             u"identifient la version du jeu : aucun fichier n'a été modifié. Cette archive "
             u"n'est pas celle de la traduction ; procurez-vous l'archive d'origine.";
    // The wording for the lock's Busy result: another walk is running and nothing is broken.
    // FolderLockFailed is for a lock that could not be taken at all, with the system's reason as
    // %2.
    case TZWalkText::FolderBusy:
      return u"Une autre installation ou désinstallation est en cours sur le dossier du jeu "
             u"\"%1\" (dans une autre fenêtre du programme, ou avec zelt-pack).";
    case TZWalkText::FolderLockFailed:
      return u"Le dossier du jeu \"%1\" ne peut pas être réservé pour l'installation ou la "
             u"désinstallation : %2";
    // Lines of a dry run, one for a step. They name what is to be done ("à créer", "à ajouter")
    // and never say that it was, since the folder is left as it is.
    case TZWalkText::WouldMakeFolder: return u"Dossier à créer : \"%1\"";
    case TZWalkText::WouldAddFile: return u"Fichier à ajouter : \"%1\"";
    case TZWalkText::WouldReplaceFile: return u"Fichier à remplacer : \"%1\"";
    case TZWalkText::WouldPatchFile: return u"Fichier à modifier : \"%1\"";
    case TZWalkText::WouldRemoveFile: return u"Fichier à supprimer : \"%1\"";
    case TZWalkText::WouldRemoveFolder: return u"Dossier à supprimer : \"%1\"";
    case TZWalkText::WouldKeepFile: return u"Fichier du jeu à garder pour la désinstallation : \"%1\"";
    case TZWalkText::WouldRestoreKept: return u"Fichier du jeu à rendre : \"%1\"";
    case TZWalkText::NothingToChange: return u"Aucun fichier à modifier.";
    // %2 is the need, %3 what is left and %4 the least to free, so %4 is the difference: 300 Mo
    // needed with 120 Mo left gives 180 Mo. A need rounded down would send the player back with
    // too little room, which is what ByteCountText's RoundUp prevents.
    case TZWalkText::NoSpaceInstall:
      return u"Espace disque insuffisant pour installer la traduction dans \"%1\" : il faut %2 "
             u"et il reste %3 sur ce disque. Libérez au moins %4, puis relancez le programme.";
    case TZWalkText::NoSpaceUninstall:
      return u"Espace disque insuffisant pour désinstaller la traduction de \"%1\" : il faut %2 "
             u"et il reste %3 sur ce disque. Libérez au moins %4, puis relancez le programme.";
    case TZWalkText::FolderNotMade: return u"Impossible de créer le dossier \"%1\" : %2";
    case TZWalkText::FolderNotRemoved: return u"Impossible de supprimer le dossier \"%1\" : %2";
    case TZWalkText::GameFileKept:
      return u"Le fichier du jeu \"%1\", que la traduction remplace, est gardé dans \"%2\" : "
             u"la désinstallation le rendra.";
    case TZWalkText::ReplacedGameFile:
      return u"La traduction remplace le fichier du jeu \"%1\" : celui du jeu est gardé pour "
             u"être rendu à la désinstallation.";
    case TZWalkText::KeptFileGivenBack:
      return u"Le fichier du jeu \"%1\" est rendu tel que le jeu le fournit.";
    case TZWalkText::UndoCopyFailed:
      return u"Impossible de préparer l'annulation de la modification de \"%1\" : %2";
    // For a file that passed its check and differs when it is copied. The text lists likely causes
    // because the earlier success would otherwise make the message puzzling.
    case TZWalkText::DataFileChanged:
      return u"Le fichier « %1 » de la traduction est endommagé : il a changé depuis sa "
             u"vérification (modifié par un autre programme, disque défaillant ou archive encore "
             u"en cours de décompression) et n'a pas été copié. Retéléchargez l'archive présente "
             u"sur notre site internet, puis relancez le programme.";
    // %2 is the digest found and %3 the one expected; exchanged, the sentence would blame the
    // right content.
    case TZWalkText::DigestMismatch:
      return u"Le fichier \"%1\" n'a pas le contenu attendu après la modification (SHA-1 %2 au "
             u"lieu de %3).";
    case TZWalkText::Undoing: return u"Annulation des modifications déjà faites...";
    case TZWalkText::StepNotUndone: return u"Impossible d'annuler la modification de \"%1\" : %2";
    case TZWalkText::FileRestored: return u"Le fichier \"%1\" est rétabli dans son état d'origine.";
    case TZWalkText::AddedFileRemoved: return u"Le fichier ajouté \"%1\" est retiré.";
    case TZWalkText::AddedFolderRemoved: return u"Le dossier ajouté \"%1\" est retiré.";
    case TZWalkText::FolderRestored: return u"Le dossier \"%1\" est rétabli.";
    // How a failed walk ended, in three degrees: nothing had been changed, the changes were all
    // taken back, or the undoing is itself incomplete and is left to the next launch. The first
    // two need a text for each operation, because they end on opposite facts: nothing is installed
    // after a failed installation, while the translation is still there after a failed removal.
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
    // Announces the recovery, with the game folder as %1; RecoveredInstall and RecoveredUninstall
    // report its success, and the two notices tell the whole story at once to a player who saw
    // none of it.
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
    // %1 is the journal, %2 the folder to delete. The order of the advice matters: the game's
    // files are checked first and the folder goes last.
    case TZWalkText::DamagedJournal:
      return u"Le journal \"%1\" d'une installation ou d'une désinstallation interrompue est "
             u"endommagé : aucun fichier du jeu n'a été modifié. Vérifiez les fichiers du jeu "
             u"(Steam : Propriétés, Fichiers installés, Vérifier l'intégrité), puis supprimez le "
             u"dossier \"%2\".";
    case TZWalkText::JournalNotRemoved:
      return u"Le journal \"%1\" n'a pas pu être supprimé : le programme s'en chargera à son "
             u"prochain lancement.";
    // %2 and %3 are counts, those left out of all those found: "2 sur 5".
    case TZWalkText::LeftoversLeft:
      return u"Des fichiers temporaires laissés dans \"%1\" n'ont pas pu être supprimés (%2 sur "
             u"%3) : le programme réessaiera à son prochain lancement.";
    // Kept in the conditional because a dry run repairs nothing. It ends with a colon: the lines
    // from WouldRestoreFile to WouldRestoreFolder are worded to follow it.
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
    // Closes a dry run early: what an installation would do depends on the folder's state after
    // the recovery, which a dry run does not carry out.
    case TZWalkText::RecoveryPendingDry:
      return u"La simulation s'arrête là : tant que le dossier du jeu n'a pas été remis en état, "
             u"on ne peut dire ce que ferait l'installation ou la désinstallation. Lancez le "
             u"programme (ou « zelt-pack status ») pour le remettre en état, puis recommencez.";
    // Milder than KeptWithoutRecord: the record is ignored and the work goes on, since the archive
    // of the installed version can still remove the translation. DamagedRecordMessage fills %1
    // with the record's path.
    case TZWalkText::DamagedRecord:
      return u"La fiche de la traduction installée \"%1\" est illisible : elle est ignorée. "
             u"La traduction se désinstalle avec l'archive de la version installée, et "
             u"l'installation écrit une nouvelle fiche.";
    case TZWalkText::RecordSourcesDamaged:
      return u"Les fichiers de désinstallation gardés dans \"%1\" sont manquants ou "
             u"modifiés : aucun fichier du jeu n'a été modifié, la traduction est toujours "
             u"installée. Désinstallez-la avec l'archive de sa version (%2).";
    // The Reason texts are fragments: lower case at the start, no full stop at the end. They fit
    // %2 of EntryBlocksInstall, EntryKept and ChangedFile, which bring the file's name and the
    // punctuation. A capital or a final stop added here would show up in the middle of a sentence.
    case TZWalkText::ReasonMissing: return u"il est introuvable";
    case TZWalkText::ReasonNotKeptOriginal:
      return u"il n'est ni le fichier du jeu que la traduction installée a gardé, ni celui de "
             u"la traduction";
    case TZWalkText::ReasonReplacedChanged:
      return u"il a été modifié depuis l'installation ; le fichier d'origine du jeu reste "
             u"gardé dans \"%1\", d'où vous pouvez le reprendre";
    case TZWalkText::ReasonKeptMissing:
      return u"le fichier d'origine du jeu que la traduction avait gardé, \"%1\", est "
             u"introuvable : réinstallez ce fichier du mod Duskreach 1.0";
    case TZWalkText::ReasonNotAFile:
      return u"ce n'est pas un fichier ordinaire (c'est un dossier, un tube ou un périphérique)";
    case TZWalkText::ReasonOtherContent:
      return u"il existe déjà, avec un autre contenu que celui de la traduction";
    case TZWalkText::ReasonAddedChanged:
      return u"ce fichier de la traduction a été modifié depuis son installation";
    // %1 stands in parentheses and suits OneLine or SomeLines, which say where the text differs.
    case TZWalkText::ReasonLinesNeither:
      return u"il ne correspond ni au texte d'origine ni à la traduction (%1)";
    case TZWalkText::ReasonPartly: return u"il n'est traduit qu'en partie (déjà traduit : %1)";
    case TZWalkText::ReasonUnreadable: return u"il ne peut pas être lu (%1)";
    case TZWalkText::ReasonTooLarge:
      return u"il est bien trop grand pour un fichier texte du jeu (%1, au plus %2) : ce "
             u"n'est ni le fichier d'origine ni sa traduction";
    case TZWalkText::ReasonNoPatch:
      return u"son patch \"%1\" est introuvable ou ne contient aucune modification lisible";
    case TZWalkText::ReasonSeveralMatches:
      return u"son chemin correspond à plusieurs noms qui ne diffèrent que par les majuscules "
             u"(%1)";
    case TZWalkText::ReasonTreatedOtherwise:
      return u"la version installée et celle de l'archive le traitent de deux façons "
             u"différentes (désinstallez d'abord la version installée)";
    case TZWalkText::OneLine: return u"ligne %1";
    // The word "et" comes before the last number, so %1 can carry all the others: "3, 8" and "12"
    // give "lignes 3, 8 et 12".
    case TZWalkText::SomeLines: return u"lignes %1 et %2";
    // The Already texts are for files that are in the wanted state before the walk reaches them.
    // They report no error: the file is left alone.
    case TZWalkText::AlreadyAdded:
      return u"Le fichier \"%1\" est déjà en place : il est laissé tel quel.";
    case TZWalkText::AlreadyTranslated:
      return u"Le fichier \"%1\" est déjà traduit : il est laissé tel quel.";
    case TZWalkText::AlreadyRemoved: return u"Le fichier ajouté \"%1\" est déjà retiré.";
    case TZWalkText::AlreadyOriginal:
      return u"Le fichier \"%1\" est déjà dans son état d'origine : il est laissé tel quel.";
    // A changed file stops an installation altogether, with ChangedRefusesInstall as its
    // conclusion. A removal leaves such a file in place (EntryKept) and goes on with the rest.
    case TZWalkText::EntryBlocksInstall: return u"Le fichier \"%1\" empêche l'installation : %2.";
    case TZWalkText::ChangedRefusesInstall:
      return u"Installation refusée, aucun fichier du jeu n'a été modifié : remettez les fichiers "
             u"nommés ci-dessus dans leur état d'origine (réinstallez les fichiers du mod "
             u"Duskreach 1.0, ou vérifiez-les dans Steam ; déplacez ailleurs un fichier qui "
             u"n'est pas celui de la traduction), puis relancez l'installation.";
    case TZWalkText::EntryKept:
      return u"Le fichier \"%1\" n'est pas remis dans son état d'origine : %2 ; il est laissé "
             u"tel quel.";
    case TZWalkText::RemovedExceptOne:
      return u"La traduction a été retirée, sauf le fichier \"%1\", qui n'est ni d'origine ni "
             u"traduit : il est resté tel que vous l'avez laissé.\n\rPour retrouver le fichier "
             u"d'origine, réinstallez les fichiers du mod Duskreach 1.0 (ou vérifiez-les dans "
             u"Steam) ; un fichier ajouté par la traduction peut simplement être supprimé.";
    // Plural throughout, so it is for two files or more; a single one has RemovedExceptOne. %1 is
    // the count and %2 the names.
    case TZWalkText::RemovedExceptSome:
      return u"La traduction a été retirée, sauf %1 fichiers qui ne sont ni d'origine ni "
             u"traduits : ils sont restés tels que vous les avez laissés (%2).\n\rPour retrouver "
             u"les fichiers d'origine, réinstallez les fichiers du mod Duskreach 1.0 (ou "
             u"vérifiez-les dans Steam) ; un fichier ajouté par la traduction peut simplement "
             u"être supprimé.";
    case TZWalkText::StopRequested: return u"Arrêt demandé.";
    case TZWalkText::StoppedInstall:
      return u"Installation arrêtée à votre demande : le dossier du jeu est tel qu'avant "
             u"l'installation, rien n'a été installé.";
    case TZWalkText::StoppedUninstall:
      return u"Désinstallation arrêtée à votre demande : le dossier du jeu est tel qu'avant la "
             u"désinstallation, la traduction est toujours installée.";
    // The question promises that changes already made are undone, so a confirmed stop has to go
    // through the undoing before StoppedInstall or StoppedUninstall is true.
    case TZWalkText::ConfirmStopInstall:
      return u"Arrêter l'installation en cours ?\n\rLes fichiers déjà modifiés seront remis "
             u"dans leur état d'avant : rien ne sera installé.";
    case TZWalkText::ConfirmStopUninstall:
      return u"Arrêter la désinstallation en cours ?\n\rLes fichiers déjà modifiés seront "
             u"remis dans leur état d'avant : la traduction restera installée.";
    case TZWalkText::StateNotInstalled:
      return u"Duskreach 1.0 est bien là : la traduction peut être installée.";
    case TZWalkText::StateInstalled: return u"La traduction est installée dans ce dossier.";
    case TZWalkText::StatePartly:
      return u"La traduction n'est installée qu'en partie (%1 fichiers sur %2) : l'installation "
             u"la complète, la désinstallation la retire.";
    // %1 opens the sentence, so it needs a text that starts with a capital and has no final stop,
    // as OneChangedFile and SomeChangedFiles do.
    case TZWalkText::StateChangedRemovable:
      return u"%1 : la désinstallation retire tout le reste de la traduction.";
    case TZWalkText::StateChangedOnly:
      return u"%1 : remettez les fichiers d'origine (fichiers du mod) pour pouvoir installer la "
             u"traduction.";
    case TZWalkText::OneChangedFile: return u"Le fichier « %1 » n'est ni d'origine ni traduit";
    case TZWalkText::SomeChangedFiles: return u"%1 fichiers ne sont ni d'origine ni traduits";
    case TZWalkText::ChangedFile: return u"Fichier à vérifier : « %1 » : %2.";
    // %1 is the installed version and %2 the archive's. Two builds may carry the same label, and
    // the sentence would then name one version twice; the labels that LabelBeside gives avoid that
    // by adding digits of the digest.
    case TZWalkText::StateOtherVersion:
      return u"La version %1 de la traduction est installée ; l'archive contient la version "
             u"%2 : la mise à jour la remplace, la désinstallation la retire.";
    case TZWalkText::StateOtherVersionBlocked:
      return u"La version %1 de la traduction est installée ; l'archive contient la version "
             u"%2, mais %3 : la mise à jour est impossible, la désinstallation retire la "
             u"traduction.";
    // Lower case, unlike OneChangedFile, because it goes after "mais" as %3 of
    // StateOtherVersionBlocked.
    case TZWalkText::OneBlockingFile:
      return u"le fichier « %1 » n'est dans l'état d'aucune des deux versions";
    case TZWalkText::SomeBlockingFiles:
      return u"%1 fichiers ne sont dans l'état d'aucune des deux versions";
    // Without the archive only a removal can be offered: the record and the files kept beside it
    // suffice for that, but not for installing again.
    case TZWalkText::StateNoArchive:
      return u"La version %1 de la traduction est installée dans ce dossier : sans son archive, "
             u"elle peut être désinstallée.";
    case TZWalkText::StateNoArchivePartly:
      return u"La version %1 de la traduction n'est installée qu'en partie (%2 fichiers sur "
             u"%3) : sans son archive, elle peut être désinstallée.";
    case TZWalkText::StateNoArchiveNothing:
      return u"La traduction n'est plus installée dans ce dossier : ses fichiers sont tous "
             u"revenus à leur état d'origine.";
  }
  // Each case returns, so this is reached only by a value that no case names, which an enum
  // variable can hold. Without a return here, such a value would run off the end of the function,
  // which is undefined behaviour.
  return u"";
}

}  // namespace

// The QString holds its own copy of the text, so a caller may fill or change it without touching
// the literal.
QString WalkTemplate(TZWalkText Id) { return QString::fromUtf16(Template(Id)); }

// Writes a size with one decimal, in steps of 1024: 1572864 bytes give 1536, then 1.5, hence "1,5
// Mo". RoundUp is for amounts that must not be understated, such as space to free; without it the
// nearest tenth is taken.
QString ByteCountText(qint64 Bytes, bool RoundUp) {
  // Below 1024 the count is exact and RoundUp has no effect. A negative count reads as 0.
  if (Bytes < 1024) return QStringLiteral("%1 octets").arg(std::max<qint64>(Bytes, 0));
  const char16_t* const KUnits[] = {u"Ko", u"Mo", u"Go", u"To"};
  // Already divided once, so that unit 0 is "Ko".
  double Value = double(Bytes) / 1024;
  int Unit = 0;
  // The bound on Unit keeps the index within the four units: beyond "To" the number simply grows.
  for (; Value >= 1024 && Unit < 3; ++Unit) Value /= 1024;
  const double Tenths = Value * 10;
  // Works on tenths, then divides back. 2049 bytes are 20.0098 tenths of a Ko: rounded up they
  // give 2,1, to the nearest 2,0. Taking off 1e-9 first keeps a tiny excess, such as a
  // floating-point error, from lifting an exact tenth to the next one: 2048 bytes stay at 2,0.
  Value = (RoundUp ? std::ceil(Tenths - 1e-9) : std::round(Tenths)) / 10;
  // The locale is named outright, so the decimal comma matches the French sentences whatever the
  // system's language is.
  return QLocale(QLocale::French).toString(Value, 'f', 1) + u' ' + QString::fromUtf16(KUnits[Unit]);
}
