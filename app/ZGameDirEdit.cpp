/*
 * One event filter watches the label, the edit box and the ending widgets, and turns their events
 * into LabelClick, EditKeyDown and EditExit. No flag records an edit in progress: a hidden label
 * stands for it. The label's own text is not set here, so showing a new folder is left to
 * OnEdited.
 */
#include "app/ZGameDirEdit.h"

#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>

TZGameDirEdit::TZGameDirEdit(QWidget* Window, QWidget* Label, QLineEdit* Edit,
                             std::initializer_list<QWidget*> EndingWidgets)
    : QObject(Window), FWindow(Window), FLabel(Label), FEdit(Edit) {
  for (QWidget* Watched : EndingWidgets) Watched->installEventFilter(this);
  FLabel->installEventFilter(this);
  FEdit->installEventFilter(this);
}

bool TZGameDirEdit::eventFilter(QObject* Watched, QEvent* Event) {
  const QEvent::Type Type = Event->type();
  const bool Click = Type == QEvent::MouseButtonRelease &&
                     static_cast<QMouseEvent*>(Event)->button() == Qt::LeftButton;
  if (Watched == FEdit) {
    // True swallows Enter and Escape; other keys get false and reach the edit box as typing.
    if (Type == QEvent::KeyPress) return EditKeyDown(static_cast<QKeyEvent*>(Event)->key());
    if (Type == QEvent::FocusOut) EditExit();
  } else if (Watched == FLabel) {
    if (Click) LabelClick();
    if (Type == QEvent::Enter) FWindow->setCursor(Qt::IBeamCursor);
    if (Type == QEvent::Leave) FWindow->setCursor(Qt::ArrowCursor);
  } else if (Click) {
    EditExit();
  }
  return QObject::eventFilter(Watched, Event);
}

void TZGameDirEdit::LabelClick() {
  if (!FCanEdit()) return;
  FEdit->setText(FShown);
  FLabel->hide();
  FEdit->show();
  FEdit->setFocus(Qt::MouseFocusReason);
}

bool TZGameDirEdit::EditKeyDown(int Key) {
  if (Key != Qt::Key_Return && Key != Qt::Key_Enter && Key != Qt::Key_Escape) return false;
  EditExit();
  return true;
}

void TZGameDirEdit::EditExit() {
  if (!FCanEdit() || !FLabel->isHidden()) return;
  const QString Text = FEdit->text();
  // The label comes back before the edit box goes: hiding the focused edit box loses
  // its focus, which calls this handler again, now with nothing to do.
  FLabel->show();
  FEdit->hide();
  // Compared before the separator goes: with "/games/demo" shown, entering "/games/demo/" counts
  // as a change, and OnEdited receives "/games/demo" again.
  if (Text == FShown) return;
  FShown = Text;
  if (FShown.endsWith(QDir::separator())) FShown.chop(1);
  if (FOnEdited) FOnEdited(FShown);
}
