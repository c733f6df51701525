// The standard message dialog with button captions and widths chosen by the caller.
//
// Buttons appear left to right in the order of TZMsgDlgBtn, one per member present.
// Captions and widths are given to the buttons present, in that order; extra
// captions are ignored, buttons past the last caption keep their standard caption
// and width. Enter presses OK, else Yes, else Retry; Escape presses Cancel, else No,
// else OK; the close box gives ZMrCancel (2) whatever the buttons. The message is
// plain text (never interpreted as markup); line breaks may be LF, CR LF or LF CR.
//
// Modal, on the user-interface thread; owned by no window (application modal).
#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>
#include <initializer_list>

enum class TZMsgDlgType : quint8 { Warning, Error, Information, Confirmation, Custom };

enum class TZMsgDlgBtn : quint8 {
  Yes,
  No,
  OK,
  Cancel,
  Abort,
  Retry,
  Ignore,
  All,
  NoToAll,
  YesToAll,
  Help,
  Close
};
constexpr int KMsgDlgBtnCount = 12;

// A set of button kinds: bit n set means the kind of value n is present.
using TZMsgDlgButtons = quint16;
constexpr TZMsgDlgButtons MsgDlgButtons(std::initializer_list<TZMsgDlgBtn> Kinds) {
  TZMsgDlgButtons Set = 0;
  for (TZMsgDlgBtn K : Kinds) Set |= TZMsgDlgButtons(1u << unsigned(K));
  return Set;
}

// The captions of the program's own buttons, with their access keys (Alt and the
// underlined letter, the letter after "&"). One list for the main window and every
// dialog: a new button takes a letter that no button shown with it has. "OK" has none:
// it is the default button, which Enter presses.
inline constexpr char16_t KCaptionInstall[] = u"&Installer";
inline constexpr char16_t KCaptionUninstall[] = u"&Désinstaller";
inline constexpr char16_t KCaptionBrowse[] = u"&Parcourir…";
inline constexpr char16_t KCaptionClose[] = u"&Fermer";
inline constexpr char16_t KCaptionShowLog[] = u"&Voir les logs";
// During a walk: its "Annuler", and the question that follows.
inline constexpr char16_t KCaptionCancel[] = u"&Annuler";
inline constexpr char16_t KCaptionStop[] = u"&Arrêter";
inline constexpr char16_t KCaptionGoOn[] = u"&Continuer";
inline constexpr char16_t KCaptionOk[] = u"OK";
inline QString Caption(const char16_t* Text) { return QString::fromUtf16(Text); }

// Modal results.
enum : int {
  ZMrNone = 0,
  ZMrOk = 1,
  ZMrCancel = 2,
  ZMrAbort = 3,
  ZMrRetry = 4,
  ZMrIgnore = 5,
  ZMrYes = 6,
  ZMrNo = 7,
  ZMrClose = 8,
  ZMrAll = 12,
  ZMrNoToAll = 13,
  ZMrYesToAll = 14
};

// The standard caption ("&Oui", ...) and modal result of a button kind. Help has the
// result 0: it does not close the dialog (the program has no help to show, so it does
// nothing).
QString MsgDlgButtonCaption(TZMsgDlgBtn Kind);
int MsgDlgButtonResult(TZMsgDlgBtn Kind);
// "Avertissement", "Erreur", "Informations", "Confirmer", or the application's title
// (QGuiApplication::applicationDisplayName()) for Custom.
QString MsgDlgTitle(TZMsgDlgType Type);

// Shows the dialog and returns the modal result of the answer. Widths of 75 px each.
int CustomMessageDlg(const QString& Msg, TZMsgDlgType DlgType, TZMsgDlgButtons Buttons,
                     const QList<QString>& Captions);
// Widths must hold at least as many entries as Captions (pixels).
int CustomMessageDlg(const QString& Msg, TZMsgDlgType DlgType, TZMsgDlgButtons Buttons,
                     const QList<QString>& Captions, const QList<int>& Widths);
