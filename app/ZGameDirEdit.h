// TZGameDirEdit: the editing of the game folder on the main window. A click on the path
// label, or Return or Space while the label has the keyboard focus, puts the folder that
// it shows into the edit box, which takes the label's place and the keyboard focus.
// Return, the focus going to another control of the window (not to the edit box's own
// menu, nor away from the whole window), or a click on one of the ending widgets (the
// background picture, the information label) ends the editing: the label comes back
// and, when the text as the player typed or pasted it (TypedFolder: blanks, double
// quotes, "~/") differs from the shown folder (letter case included), OnEdited receives
// it, one final separator removed. Escape gives back the folder shown before: the label
// comes back and nothing is re-checked. After Return or Escape the label has the focus.
// While the pointer is over the path label, the window's cursor is the I-beam.
//
// The window decides when editing may begin or end (CanEdit: the directory view, no
// background action). User-interface thread only.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <initializer_list>

class QLineEdit;
class QWidget;

class TZGameDirEdit : public QObject {
 public:
  TZGameDirEdit(QWidget* Window, QWidget* Label, QLineEdit* Edit,
                std::initializer_list<QWidget*> EndingWidgets);

  // The folder that the label shows, and that editing starts from.
  const QString& Shown() const { return FShown; }
  void SetShown(const QString& Folder) { FShown = Folder; }

  std::function<bool()>& CanEdit() { return FCanEdit; }
  std::function<void(const QString& Folder)>& OnEdited() { return FOnEdited; }

  // The handlers: a click on the label, a key in the edit box, and the end of editing.
  void LabelClick();
  bool EditKeyDown(int Key);
  void EditExit();
  // Escape: the editing ends with the folder shown before.
  void EditCancel();
  // A folder chosen another way ("Parcourir…"): an editing under way ends without its
  // text, and Folder is taken as if typed.
  void Choose(const QString& Folder);

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  // The label back in the edit box's place; the focus goes to it when the box had it.
  void CloseEditBox();
  void Take(const QString& Typed);

  QWidget* FWindow;
  QWidget* FLabel;
  QLineEdit* FEdit;
  QString FShown;
  std::function<bool()> FCanEdit = [] { return true; };
  std::function<void(const QString&)> FOnEdited;
};
