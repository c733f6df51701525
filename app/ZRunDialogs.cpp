#include "app/ZRunDialogs.h"

#include "app/ZSettings.h"
#include "patcher/text/UConst.h"
#include "ui/ZDialogs.h"

namespace {

void ShowWithOk(const QString& Message, TZMsgDlgType Type) {
  CustomMessageDlg(Message, Type, MsgDlgButtons({TZMsgDlgBtn::OK}), {QStringLiteral("OK")});
}

}  // namespace

void ShowStartFailure(const QString& Message) { ShowWithOk(Message, TZMsgDlgType::Error); }

void ShowCorruptData() { ShowWithOk(CorruptedDataMessage(), TZMsgDlgType::Error); }

bool ShowRunErrors(bool Install) {
  return CustomMessageDlg(RunErrorsMessage(Install), TZMsgDlgType::Error,
                          MsgDlgButtons({TZMsgDlgBtn::OK, TZMsgDlgBtn::All}),
                          {QStringLiteral("Fermer"), QStringLiteral("Voir les logs")}) == ZMrAll;
}

void ShowRunSuccess(bool Install) {
  ShowWithOk(RunSuccessMessage(Install, QString::fromUtf16(KWebPageAddress)),
             TZMsgDlgType::Information);
}
