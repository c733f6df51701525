#include "app/ZGameDirEdit.h"

#include <QDir>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>

#include "platform/ZPaths.h"

TZGameDirEdit::TZGameDirEdit(QWidget* Window, QWidget* Label, QLineEdit* Edit,
                             std::initializer_list<QWidget*> EndingWidgets)
    : QObject(Window), FWindow(Window), FLabel(Label), FEdit(Edit) {
  for (QWidget* Watched : EndingWidgets) Watched->installEventFilter(this);
  FLabel->installEventFilter(this);
  FEdit->installEventFilter(this);
}

namespace {

// The focus goes to another control of the window. Not when the edit box's own context
// menu takes it for a while (the editing goes on under the menu, whose Paste must reach
// the box), nor when the whole window loses it (another program, or the window
// closing): the player comes back to the same editing, and a closing window starts no
// re-check.
bool EndsEditing(Qt::FocusReason Reason) {
  return Reason != Qt::PopupFocusReason && Reason != Qt::ActiveWindowFocusReason;
}

bool OpensEditing(int Key) {
  return Key == Qt::Key_Return || Key == Qt::Key_Enter || Key == Qt::Key_Space;
}

}  // namespace

bool TZGameDirEdit::eventFilter(QObject* Watched, QEvent* Event) {
  const QEvent::Type Type = Event->type();
  const bool Click = Type == QEvent::MouseButtonRelease &&
                     static_cast<QMouseEvent*>(Event)->button() == Qt::LeftButton;
  if (Watched == FEdit) {
    if (Type == QEvent::KeyPress) return EditKeyDown(static_cast<QKeyEvent*>(Event)->key());
    if (Type == QEvent::FocusOut && EndsEditing(static_cast<QFocusEvent*>(Event)->reason()))
      EditExit();
  } else if (Watched == FLabel) {
    if (Click) LabelClick();
    if (Type == QEvent::KeyPress && OpensEditing(static_cast<QKeyEvent*>(Event)->key()) &&
        static_cast<QKeyEvent*>(Event)->modifiers() == Qt::NoModifier) {
      LabelClick();
      return true;
    }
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
  if (Key == Qt::Key_Escape) {
    EditCancel();
    return true;
  }
  if (Key != Qt::Key_Return && Key != Qt::Key_Enter) return false;
  EditExit();
  return true;
}

void TZGameDirEdit::CloseEditBox() {
  const bool HadFocus = FEdit->hasFocus();
  // The label comes back before the edit box goes: hiding the focused edit box loses
  // its focus, which calls EditExit again, now with nothing to do.
  FLabel->show();
  if (HadFocus) FLabel->setFocus(Qt::TabFocusReason);
  FEdit->hide();
}

void TZGameDirEdit::EditExit() {
  if (!FCanEdit() || !FLabel->isHidden()) return;
  const QString Text = FEdit->text();
  CloseEditBox();
  Take(Text);
}

void TZGameDirEdit::EditCancel() {
  if (!FCanEdit() || !FLabel->isHidden()) return;
  FEdit->setText(FShown);
  CloseEditBox();
}

void TZGameDirEdit::Choose(const QString& Folder) {
  if (!FCanEdit()) return;
  if (FLabel->isHidden()) CloseEditBox();
  Take(Folder);
}

void TZGameDirEdit::Take(const QString& Typed) {
  QString Folder = TypedFolder(Typed, QDir::homePath());
  if (Folder == FShown) return;
  if (Folder.endsWith(QDir::separator())) Folder.chop(1);
  FShown = Folder;
  if (FOnEdited) FOnEdited(FShown);
}
