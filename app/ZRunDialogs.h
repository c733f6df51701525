// The dialogs that end a start-up check, an installation or a removal, as the player
// sees them: their kinds, buttons, captions and messages (patcher/text/UConst.h). Each
// is modal and returns once the player has answered. User-interface thread only.
#pragma once

#include <QString>

// A start-up check that failed: an error with "OK".
void ShowStartFailure(const QString& Message);
// Steam was not found at start: a warning with "OK" that says the folder can be typed.
void ShowSteamMissing();
// The program's own files are missing or altered: an error with "OK", naming BadFile
// when given.
void ShowCorruptData(const QString& BadFile = QString());
// A run that logged errors: an error with "Fermer" and "Voir les logs". True when the
// player chose "Voir les logs". FirstProblem, FolderState and Permission: see
// RunErrorsMessage (patcher/text/UConst.h).
bool ShowRunErrors(bool Install, const QString& FolderState = QString(),
                   const QString& FirstProblem = QString(), bool Permission = false);
// A removal that left files in neither state as they were: an error with "Fermer" and
// "Voir les logs" (Text: what was not removed and how to get the original back). True
// when the player chose "Voir les logs".
bool ShowRunKept(const QString& Text);
// A walk stopped on the player's request, undone: an information with "OK".
void ShowRunStopped(bool Install);
// The question before an installation (Install) or a removal under way is stopped:
// "Arrêter" or "Continuer". True for "Arrêter".
bool AskStopWalk(bool Install);
// The game folder was brought back from an interrupted walk: an information with "OK".
void ShowRecovered(bool Install);
// Another process holds the game folder: a warning with "Fermer" and "Attendre" (the
// default; Escape and the close box close). True when the player chose to wait.
bool AskWaitForFolder(const QString& GameDir);
// A clean run: an information with "OK", naming the project's web page (and, after
// an upgrade, the two versions: RunSuccessMessage).
void ShowRunSuccess(bool Install, const QString& Upgrade = QString());
