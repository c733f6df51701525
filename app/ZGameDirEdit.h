// TZGameDirEdit: the editing of the game folder on the main window. A click on the path
// label puts the folder that it shows into the edit box, which takes the label's place
// and the keyboard focus. Enter or Escape (which does not cancel), the loss of the focus,
// or a click on one of the ending widgets (the background picture, the information
// label) ends the editing: the label comes back and, when the text differs from the
// shown folder (letter case included), OnEdited receives it, one final separator
// removed. While the pointer is over the path label, the window's cursor is the I-beam.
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

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  QWidget* FWindow;
  QWidget* FLabel;
  QLineEdit* FEdit;
  QString FShown;
  std::function<bool()> FCanEdit = [] { return true; };
  std::function<void(const QString&)> FOnEdited;
};
