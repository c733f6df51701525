/*
 * Drives CustomMessageDlg through real key presses and clicks, then checks its result, captions,
 * widths, title, icon and text. The call blocks until the dialog closes, so each test first hands
 * WhenModal a callback that acts on the open dialog, and checks what the callback gathered once
 * the call has returned. Each callback must therefore leave the dialog closed, or the call would
 * not return. ButtonsOf supplies the left-to-right order on which the indexes in the tests rest.
 */
#include "ui/ZDialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <algorithm>

#include "ui/ZGuiTestUtil.h"

namespace {

using B = TZMsgDlgBtn;

// The buttons of the dialog, left to right.
QList<QPushButton*> ButtonsOf(QWidget* Dlg) {
  // findChildren follows the object tree, not the screen, hence the sort. Positions are mapped to
  // the dialog because x() alone is relative to each button's own parent.
  QList<QPushButton*> Buttons = Dlg->findChildren<QPushButton*>();
  std::sort(Buttons.begin(), Buttons.end(), [Dlg](QPushButton* A, QPushButton* C) {
    return A->mapTo(Dlg, QPoint()).x() < C->mapTo(Dlg, QPoint()).x();
  });
  return Buttons;
}

enum class TAnswer { Enter, Escape, CloseBox, Click };

// Keys go to the widget that has the focus, as a player's would, and to the dialog itself when
// none has it. ButtonIndex counts from the left and is read for Click only.
void Answer(QWidget* Dlg, TAnswer How, int ButtonIndex) {
  switch (How) {
    case TAnswer::Enter:
      QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : Dlg,
                      Qt::Key_Return);
      break;
    case TAnswer::Escape:
      QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : Dlg,
                      Qt::Key_Escape);
      break;
    case TAnswer::CloseBox: Dlg->close(); break;
    case TAnswer::Click: QTest::mouseClick(ButtonsOf(Dlg).at(ButtonIndex), Qt::LeftButton); break;
  }
}

// One way of answering one dialog and the modal result it must give. Empty Captions leave the
// standard captions on the buttons. PrintTo makes a failure show the case's name instead of raw
// bytes.
struct TAnswerCase {
  const char* Name;
  TZMsgDlgButtons Buttons;
  QList<QString> Captions;
  TAnswer How;
  int ButtonIndex;  // for Click
  int Expected;
  friend void PrintTo(const TAnswerCase& C, std::ostream* Os) { *Os << C.Name; }
};

class DialogAnswer : public ::testing::TestWithParam<TAnswerCase> {};

TEST_P(DialogAnswer, GivesTheModalResultOfTheAnswer) {
  const TAnswerCase& C = GetParam();
  bool StillOpenAfterEscape = false;
  WhenModal([&](QWidget* Dlg) {
    Answer(Dlg, C.How, C.ButtonIndex);
    // An Escape without a cancel button changes nothing: close the dialog then.
    if (Dlg->isVisible()) {
      // Reached by whichever answer left the dialog open, so the flag is also checked to be false
      // for Enter, Click and the close box.
      StillOpenAfterEscape = true;
      Dlg->close();
    }
  });
  EXPECT_EQ(
      CustomMessageDlg(QStringLiteral("Message"), TZMsgDlgType::Warning, C.Buttons, C.Captions),
      C.Expected);
  // True only for an Escape that was ignored. AbortIgnoreEscape expects 2 with no Cancel present,
  // so the dialog must have stayed open; RetryCancelEscape expects 2 as well, but its Cancel
  // button closed the dialog, so the flag must be false. OkEscape expects 1, which also gives
  // false.
  EXPECT_EQ(StillOpenAfterEscape, C.Expected == ZMrCancel && C.How == TAnswer::Escape &&
                                      !(C.Buttons & MsgDlgButtons({B::Cancel})));
}

// Indexes follow the order of the kinds, not of the list given: OK has value 2 and All value 7, so
// in LogsClick index 1 is the All button, captioned "Voir les logs", and the answer is 12.
const TAnswerCase KAnswerCases[] = {
    {"OkEnter", MsgDlgButtons({B::OK}), {"OK"}, TAnswer::Enter, 0, ZMrOk},
    {"OkEscape", MsgDlgButtons({B::OK}), {"OK"}, TAnswer::Escape, 0, ZMrOk},
    {"OkClick", MsgDlgButtons({B::OK}), {"OK"}, TAnswer::Click, 0, ZMrOk},
    {"OkCloseBox", MsgDlgButtons({B::OK}), {"OK"}, TAnswer::CloseBox, 0, ZMrCancel},
    // The error dialog of an installation: OK is both default and cancel button.
    {"LogsClick",
     MsgDlgButtons({B::OK, B::All}),
     {"Fermer", "Voir les logs"},
     TAnswer::Click,
     1,
     ZMrAll},
    {"LogsEnter",
     MsgDlgButtons({B::OK, B::All}),
     {"Fermer", "Voir les logs"},
     TAnswer::Enter,
     0,
     ZMrOk},
    {"LogsEscape",
     MsgDlgButtons({B::OK, B::All}),
     {"Fermer", "Voir les logs"},
     TAnswer::Escape,
     0,
     ZMrOk},
    {"LogsCloseBox",
     MsgDlgButtons({B::OK, B::All}),
     {"Fermer", "Voir les logs"},
     TAnswer::CloseBox,
     0,
     ZMrCancel},
    {"YesNoEnter", MsgDlgButtons({B::Yes, B::No}), {}, TAnswer::Enter, 0, ZMrYes},
    {"YesNoEscape", MsgDlgButtons({B::Yes, B::No}), {}, TAnswer::Escape, 0, ZMrNo},
    {"RetryCancelEnter", MsgDlgButtons({B::Retry, B::Cancel}), {}, TAnswer::Enter, 0, ZMrRetry},
    {"RetryCancelEscape", MsgDlgButtons({B::Retry, B::Cancel}), {}, TAnswer::Escape, 0, ZMrCancel},
    // No cancel button: Escape does nothing, the close box still answers 2.
    {"AbortIgnoreEscape", MsgDlgButtons({B::Abort, B::Ignore}), {}, TAnswer::Escape, 0, ZMrCancel},
    {"YesToAllCloseBox", MsgDlgButtons({B::OK, B::YesToAll}), {}, TAnswer::CloseBox, 0, ZMrCancel},
    {"YesToAllEscape", MsgDlgButtons({B::OK, B::YesToAll}), {}, TAnswer::Escape, 0, ZMrOk},
};

// The names become part of the test names, so each must be unique and hold only letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Cases, DialogAnswer, ::testing::ValuesIn(KAnswerCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// Every kind present: one button each, in the order of the kinds, with the standard
// caption; each click answers the kind's result, Help answers nothing and stays open.
TEST(CustomMessageDlg, EveryButtonInOrderWithItsCaptionAndResult) {
  struct TKind {
    const char* Caption;
    int Result;
  };
  // Indexed by the value of TZMsgDlgBtn. The results are plain numbers, so a changed ZMr constant
  // fails here instead of changing both sides of the comparison.
  const TKind Kinds[KMsgDlgBtnCount] = {{"&Oui", 6},
                                        {"&Non", 7},
                                        {"OK", 1},
                                        {"Annuler", 2},
                                        {"A&bandonner", 3},
                                        {"&Réessayer", 4},
                                        {"&Ignorer", 5},
                                        {"&Tous", 12},
                                        {"Non &pour tout", 13},
                                        {"O&ui pour tout", 14},
                                        {"&Aide", 0},
                                        {"Fer&mer", 8}};
  // Bits 0 to 11, one for each of the twelve kinds.
  const TZMsgDlgButtons All = 0x0FFF;
  // A click ends the dialog, so each kind gets a dialog of its own, and the full row of captions
  // is checked again each time.
  for (int K = 0; K < KMsgDlgBtnCount; ++K) {
    SCOPED_TRACE(Kinds[K].Caption);
    QStringList Seen;
    bool OpenAfterClick = false;
    WhenModal([&](QWidget* Dlg) {
      const QList<QPushButton*> Buttons = ButtonsOf(Dlg);
      for (QPushButton* Btn : Buttons) Seen << Btn->text();
      QTest::mouseClick(Buttons.at(K), Qt::LeftButton);
      if (Dlg->isVisible()) {
        OpenAfterClick = true;
        Dlg->close();
      }
    });
    const int Result = CustomMessageDlg(QStringLiteral("Tout"), TZMsgDlgType::Custom, All, {});
    // Stops before the loop below could index past the end of Seen, for instance if the callback
    // had not run.
    ASSERT_EQ(Seen.size(), KMsgDlgBtnCount);
    for (int I = 0; I < KMsgDlgBtnCount; ++I)
      EXPECT_EQ(Seen[I], QString::fromUtf8(Kinds[I].Caption));
    // Help's signals are blocked, so its click leaves the dialog open and the callback closes it.
    // The answer is then that of the close box, 2, and not the 0 in the table.
    const bool IsHelp = K == int(B::Help);
    EXPECT_EQ(OpenAfterClick, IsHelp);
    EXPECT_EQ(Result, IsHelp ? ZMrCancel : Kinds[K].Result);
  }
}

// A width too small for its caption grows to fit it: "Voir les logs" in 75 pixels.
TEST(CustomMessageDlg, AWidthTooSmallForItsCaptionGrowsToFitIt) {
  // The measures are taken inside the callback, because the buttons die with the dialog. The
  // overload without widths is called, which asks for 75 pixels for each captioned button.
  int Width = 0, Needed = 0, Kept = 0, KeptNeeded = 0;
  WhenModal([&](QWidget* Dlg) {
    const QList<QPushButton*> Buttons = ButtonsOf(Dlg);
    Kept = Buttons[0]->width();
    KeptNeeded = Buttons[0]->fontMetrics().horizontalAdvance(QStringLiteral("Fermer"));
    Width = Buttons[1]->width();
    Needed = Buttons[1]->fontMetrics().horizontalAdvance(QStringLiteral("Voir les logs"));
    Dlg->close();
  });
  CustomMessageDlg(QStringLiteral("M"), TZMsgDlgType::Error, MsgDlgButtons({B::OK, B::All}),
                   {QStringLiteral("Fermer"), QStringLiteral("Voir les logs")});
  // "Fermer" keeps its 75 pixels where they hold it (the fonts differ between systems).
  EXPECT_EQ(Kept, std::max(75, KeptNeeded + 24));
  // A looser bound than the one for "Fermer": the caption plus 16 pixels is enough here, whereas
  // the dialog adds 24.
  EXPECT_GE(Width, Needed + 16);
}

// The captions walk the buttons present only, and set the widths with them.
TEST(CustomMessageDlg, CaptionsAndWidthsLandOnTheButtonsPresentInOrder) {
  // Each case gives the set, the captions and widths passed in, and what the buttons must show
  // from left to right. In the last case only Yes gets a caption and a width; No and Cancel come
  // after the last caption and keep their own.
  struct TCase {
    TZMsgDlgButtons Buttons;
    QList<QString> Captions;
    QList<int> Widths;
    QStringList ExpectedCaptions;
    QList<int> ExpectedWidths;  // -1: standard width (not checked)
  } Cases[] = {
      {MsgDlgButtons({B::OK, B::All}),
       {"Fermer", "Voir les logs"},
       {75, 120},
       {"Fermer", "Voir les logs"},
       {75, 120}},
      // More captions than buttons: the extra ones are ignored.
      {MsgDlgButtons({B::OK}), {"Fermer", "Voir", "Encore"}, {90, 91, 92}, {"Fermer"}, {90}},
      // Fewer captions: the rest keep their standard caption.
      {MsgDlgButtons({B::Yes, B::No, B::Cancel}),
       {"Oui !"},
       {80},
       {"Oui !", "&Non", "Annuler"},
       {80, -1, -1}},
  };
  for (const TCase& C : Cases) {
    QStringList Captions;
    QList<int> Widths, Needs;
    WhenModal([&](QWidget* Dlg) {
      for (QPushButton* Btn : ButtonsOf(Dlg)) {
        Captions << Btn->text();
        Widths << Btn->width();
        // The same sum as the dialog's: the caption without its "&", which marks the access key
        // and takes no room, plus 12 pixels on each side.
        Needs << Btn->fontMetrics().horizontalAdvance(QString(Btn->text()).remove(u'&')) + 24;
      }
      Dlg->close();
    });
    CustomMessageDlg(QStringLiteral("M"), TZMsgDlgType::Information, C.Buttons, C.Captions,
                     C.Widths);
    EXPECT_EQ(Captions, C.ExpectedCaptions);
    // Also guards the loop below, which indexes three lists by the same I.
    ASSERT_EQ(Widths.size(), C.ExpectedWidths.size());
    // A width is kept unless the caption needs more (the fonts differ between systems).
    for (int I = 0; I < Widths.size(); ++I)
      if (C.ExpectedWidths[I] >= 0) {
        // With 75 asked for and a caption 40 pixels wide, the need is 64 and 75 stays; with a
        // caption 60 pixels wide, the need is 84 and the button grows to 84.
        EXPECT_EQ(Widths[I], std::max(C.ExpectedWidths[I], Needs[I])) << I;
      }
  }
}

TEST(CustomMessageDlg, KindsGiveTheirTitleAndIcon) {
  // The Custom kind takes its title from this name. It is set for the whole process and remains
  // set after this test.
  QGuiApplication::setApplicationDisplayName(QStringLiteral("ZELT Install"));
  struct TCase {
    TZMsgDlgType Type;
    const char* Title;
    QMessageBox::Icon Icon;
  } Cases[] = {
      {TZMsgDlgType::Warning, "Avertissement", QMessageBox::Warning},
      {TZMsgDlgType::Error, "Erreur", QMessageBox::Critical},
      {TZMsgDlgType::Information, "Informations", QMessageBox::Information},
      {TZMsgDlgType::Confirmation, "Confirmer", QMessageBox::Question},
      {TZMsgDlgType::Custom, "ZELT Install", QMessageBox::NoIcon},
  };
  for (const TCase& C : Cases) {
    QString Title, Text;
    QMessageBox::Icon Icon = QMessageBox::NoIcon;
    // Starts at a value other than the expected one, so the check fails if the callback never
    // stored the dialog's format.
    Qt::TextFormat Format = Qt::AutoText;
    WhenModal([&](QWidget* Dlg) {
      auto* Box = qobject_cast<QMessageBox*>(Dlg);
      ASSERT_NE(Box, nullptr);
      Title = Box->windowTitle();
      Icon = Box->icon();
      Text = Box->text();
      Format = Box->textFormat();
      Box->close();
    });
    // Messages break lines with LF CR; a file name may hold markup characters.
    CustomMessageDlg(QStringLiteral("Fichier <b>x</b>\n\rFin"), C.Type, MsgDlgButtons({B::OK}), {});
    EXPECT_EQ(Title, QString::fromUtf8(C.Title));
    EXPECT_EQ(Icon, C.Icon);
    // LF CR has become a single LF, and the tags are still there as characters, which the plain
    // text format shows literally.
    EXPECT_EQ(Text, QStringLiteral("Fichier <b>x</b>\nFin"));
    EXPECT_EQ(Format, Qt::PlainText);
  }
}

}  // namespace
