// The check window: a small borderless dark panel with one line of text that tells
// the user which check runs. Owned by the main window (Owner): no task-bar entry of
// its own, always in front of its owner.
//
// Showing it disables the owner and centres it over the owner (on the desktop at the
// very first showing, before the main window is placed); hiding it, also through a
// close request, enables the owner again. User-interface thread only.
#pragma once

#include <QWidget>

class TSZLabel;

class TFormCheck : public QWidget {
  Q_OBJECT
 public:
  explicit TFormCheck(QWidget* Owner);

  // Replaces the text; the window keeps its size and cuts a longer text at the right.
  void SetText(const QString& Text);
  QString Text() const;
  TSZLabel* LblText() const { return FLblText; }

 protected:
  void showEvent(QShowEvent* Event) override;
  void hideEvent(QHideEvent* Event) override;
  void closeEvent(QCloseEvent* Event) override;

 private:
  void FormCreate();
  void FormShow();
  void FormHide();
  void CentreOnDesktop();
  void CentreOverOwner();

  QWidget* FOwner;
  TSZLabel* FLblText = nullptr;
  bool FShownBefore = false;
};
