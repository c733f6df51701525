#include "ui/ZDialogs.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <algorithm>

namespace {

struct TZButtonKind {
  const char16_t* Caption;
  int Result;
};

// In the order of TZMsgDlgBtn.
constexpr TZButtonKind KButtonKinds[KMsgDlgBtnCount] = {
    {u"&Oui", ZMrYes},
    {u"&Non", ZMrNo},
    {u"OK", ZMrOk},
    {u"Annuler", ZMrCancel},
    {u"A&bandonner", ZMrAbort},
    {u"&Réessayer", ZMrRetry},
    {u"&Ignorer", ZMrIgnore},
    {u"&Tous", ZMrAll},
    {u"Non &pour tout", ZMrNoToAll},
    {u"O&ui pour tout", ZMrYesToAll},
    {u"&Aide", ZMrNone},
    {u"Fer&mer", ZMrClose},
};

constexpr int KStandardWidth = 75;

bool Has(TZMsgDlgButtons Set, TZMsgDlgBtn Kind) { return Set & MsgDlgButtons({Kind}); }

// The dialog's own messages use LF CR between lines; a label wants LF.
QString NormalisedBreaks(QString Text) {
  Text.replace(QStringLiteral("\n\r"), QStringLiteral("\n"));
  Text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  Text.replace(u'\r', u'\n');
  return Text;
}

QMessageBox::Icon IconOf(TZMsgDlgType Type) {
  switch (Type) {
    case TZMsgDlgType::Warning: return QMessageBox::Warning;
    case TZMsgDlgType::Error: return QMessageBox::Critical;
    case TZMsgDlgType::Information: return QMessageBox::Information;
    case TZMsgDlgType::Confirmation: return QMessageBox::Question;
    case TZMsgDlgType::Custom: break;
  }
  return QMessageBox::NoIcon;
}

// QMessageBox turns the close box into a press of its escape button; here the close
// box answers ZMrCancel on its own, and every button answers its own modal result.
class TZMessageDlg : public QMessageBox {
 public:
  using QMessageBox::QMessageBox;
  int Answer = ZMrCancel;
  bool Answered = false;
  bool HasEscape = false;

 protected:
  void keyPressEvent(QKeyEvent* Event) override {
    // Without a cancel button, Escape does nothing (QMessageBox would pick one).
    if (!HasEscape && Event->matches(QKeySequence::Cancel)) return;
    QMessageBox::keyPressEvent(Event);
  }

  void closeEvent(QCloseEvent* Event) override {
    if (!Answered) {
      Answered = true;
      Answer = ZMrCancel;
    }
    Event->accept();
    QDialog::done(QDialog::Rejected);
  }
};

}  // namespace

QString MsgDlgButtonCaption(TZMsgDlgBtn Kind) {
  return QString::fromUtf16(KButtonKinds[int(Kind)].Caption);
}

int MsgDlgButtonResult(TZMsgDlgBtn Kind) { return KButtonKinds[int(Kind)].Result; }

QString MsgDlgTitle(TZMsgDlgType Type) {
  switch (Type) {
    case TZMsgDlgType::Warning: return QStringLiteral("Avertissement");
    case TZMsgDlgType::Error: return QStringLiteral("Erreur");
    case TZMsgDlgType::Information: return QStringLiteral("Informations");
    case TZMsgDlgType::Confirmation: return QStringLiteral("Confirmer");
    case TZMsgDlgType::Custom: break;
  }
  return QGuiApplication::applicationDisplayName();
}

int CustomMessageDlg(const QString& Msg, TZMsgDlgType DlgType, TZMsgDlgButtons Buttons,
                     const QList<QString>& Captions) {
  return CustomMessageDlg(Msg, DlgType, Buttons, Captions,
                          QList<int>(KMsgDlgBtnCount, KStandardWidth));
}

namespace {

// The width that a button needs for its caption, with the style's margins around it.
int RoomFor(const QPushButton& Button) {
  const QString Shown = QString(Button.text()).remove(u'&');
  return Button.fontMetrics().horizontalAdvance(Shown) + 2 * 12;
}

}  // namespace

int CustomMessageDlg(const QString& Msg, TZMsgDlgType DlgType, TZMsgDlgButtons Buttons,
                     const QList<QString>& Captions, const QList<int>& Widths) {
  TZMessageDlg Dlg(IconOf(DlgType), MsgDlgTitle(DlgType), NormalisedBreaks(Msg),
                   QMessageBox::NoButton, nullptr);
  Dlg.setTextFormat(Qt::PlainText);
  // A title and a close box: no minimise or maximise button, which a message has no use for.
  Dlg.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                     Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);

  // Step 1: the standard dialog, one button per kind present, in the order of the
  // kinds. All share one role, so the button box keeps that order on every platform.
  QPushButton* Of[KMsgDlgBtnCount] = {};
  QList<QPushButton*> Present;
  for (int K = 0; K < KMsgDlgBtnCount; ++K) {
    const auto Kind = TZMsgDlgBtn(K);
    if (!Has(Buttons, Kind)) continue;
    QPushButton* Btn = Dlg.addButton(MsgDlgButtonCaption(Kind), QMessageBox::ActionRole);
    // Help shows no help here and must not close the dialog: its click never reaches
    // the dialog.
    if (Kind == TZMsgDlgBtn::Help) Btn->blockSignals(true);
    Of[K] = Btn;
    Present << Btn;
  }
  auto First = [&](std::initializer_list<TZMsgDlgBtn> Kinds) -> QPushButton* {
    for (TZMsgDlgBtn K : Kinds)
      if (Of[int(K)]) return Of[int(K)];
    return nullptr;
  };
  if (QPushButton* Default = First({TZMsgDlgBtn::OK, TZMsgDlgBtn::Yes, TZMsgDlgBtn::Retry}))
    Dlg.setDefaultButton(Default);
  if (QPushButton* Escape = First({TZMsgDlgBtn::Cancel, TZMsgDlgBtn::No, TZMsgDlgBtn::OK})) {
    Dlg.setEscapeButton(Escape);
    Dlg.HasEscape = true;
  }

  // Step 2: captions and widths, walking the buttons present. A width too small for
  // its caption in the font in use (the widths are counted for Tahoma) grows to fit it:
  // a caption is never cut.
  for (int I = 0; I < Present.size() && I < Captions.size(); ++I) {
    Present[I]->setText(Captions[I]);
    if (I < Widths.size()) Present[I]->setFixedWidth(std::max(Widths[I], RoomFor(*Present[I])));
  }

  QObject::connect(&Dlg, &QMessageBox::buttonClicked, [&](QAbstractButton* Clicked) {
    for (int K = 0; K < KMsgDlgBtnCount; ++K)
      if (Of[K] == Clicked) {
        Dlg.Answered = true;
        Dlg.Answer = KButtonKinds[K].Result;
      }
  });
  // Step 3.
  Dlg.exec();
  return Dlg.Answer;
}
