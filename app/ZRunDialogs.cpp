/*
 * Each function pairs a message with a dialog kind, buttons and captions, and passes them to
 * CustomMessageDlg. Plain notices go through ShowWithOk; the questions compare the dialog's result
 * with one button's code, so any other result returns false.
 */
#include "app/ZRunDialogs.h"

#include "app/ZSettings.h"
#include "patcher/game/ZSetupSession.h"
#include "patcher/game/ZWalkText.h"
#include "patcher/text/UConst.h"
#include "ui/ZDialogs.h"

namespace {

// The result is dropped, since a single button leaves the caller nothing to decide.
void ShowWithOk(const QString& Message, TZMsgDlgType Type) {
  CustomMessageDlg(Message, Type, MsgDlgButtons({TZMsgDlgBtn::OK}), {Caption(KCaptionOk)});
}

}  // namespace

void ShowStartFailure(const QString& Message) { ShowWithOk(Message, TZMsgDlgType::Error); }

void ShowRecovered(bool Install) { ShowWithOk(RecoveryNotice(Install), TZMsgDlgType::Information); }

void ShowSteamMissing() { ShowWithOk(SteamMissingMessage(), TZMsgDlgType::Warning); }

void ShowCorruptData(const QString& BadFile) {
  ShowWithOk(CorruptedDataMessage(BadFile), TZMsgDlgType::Error);
}

// Buttons and captions are listed in the same order: OK reads KCaptionClose and All reads
// KCaptionShowLog, hence the test against ZMrAll. Opening the log is left to the caller.
bool ShowRunErrors(bool Install, const QString& FolderState, const QString& FirstProblem,
                   bool Permission) {
  return CustomMessageDlg(RunErrorsMessage(Install, FolderState, FirstProblem, Permission),
                          TZMsgDlgType::Error, MsgDlgButtons({TZMsgDlgBtn::OK, TZMsgDlgBtn::All}),
                          {Caption(KCaptionClose), Caption(KCaptionShowLog)}) == ZMrAll;
}

// Only asks: Retry, captioned "Attendre", gives true, and the waiting itself is the caller's work.
bool AskWaitForFolder(const QString& GameDir) {
  const QString Message =
      WalkText(TZWalkText::FolderBusy, GameDir) +
      QStringLiteral("\n\r\n\rAttendre qu'elle se termine, ou fermer le programme ?");
  return CustomMessageDlg(Message, TZMsgDlgType::Warning,
                          MsgDlgButtons({TZMsgDlgBtn::Cancel, TZMsgDlgBtn::Retry}),
                          {QStringLiteral("Fermer"), QStringLiteral("Attendre")}) == ZMrRetry;
}

// Same buttons and result as ShowRunErrors, but the caller supplies the finished text.
bool ShowRunKept(const QString& Text) {
  return CustomMessageDlg(Text, TZMsgDlgType::Error,
                          MsgDlgButtons({TZMsgDlgBtn::OK, TZMsgDlgBtn::All}),
                          {Caption(KCaptionClose), Caption(KCaptionShowLog)}) == ZMrAll;
}

void ShowRunStopped(bool Install) {
  ShowWithOk(WalkEndText(Install, TZWalkEnd::Stopped), TZMsgDlgType::Information);
}

// Install only selects the wording. Nothing is stopped here; the caller must act on true.
bool AskStopWalk(bool Install) {
  // Escape and the close box keep the walk going: only the button stops it.
  return CustomMessageDlg(
             WalkText(Install ? TZWalkText::ConfirmStopInstall : TZWalkText::ConfirmStopUninstall),
             TZMsgDlgType::Confirmation, MsgDlgButtons({TZMsgDlgBtn::Yes, TZMsgDlgBtn::No}),
             {Caption(KCaptionStop), Caption(KCaptionGoOn)}) == ZMrYes;
}

// Upgrade goes unchanged to RunSuccessMessage, which words the message.
void ShowRunSuccess(bool Install, const QString& Upgrade) {
  ShowWithOk(RunSuccessMessage(Install, QString::fromUtf16(KWebPageAddress), Upgrade),
             TZMsgDlgType::Information);
}
