// The check window: a small borderless dark panel with one line of text that tells
// the user which check runs. Owned by the main window (Owner): no task-bar entry of
// its own, always in front of its owner.
//
// Showing it disables the owner and centres it over the owner (on the desktop at the
// very first showing, before the main window is placed); hiding it, also through a
// close request, enables the owner again. A text wider than the window widens it (the
// window stays centred where it was); each new text is told to screen readers. A long
// check (hashing the sources) shows its progress in a thin bar under the text.
// User-interface thread only.
#pragma once

#include <QWidget>

class QProgressBar;
class TSZLabel;

class TFormCheck : public QWidget {
  Q_OBJECT
 public:
  explicit TFormCheck(QWidget* Owner);

  // Replaces the text, and hides the progress of the check before.
  void SetText(const QString& Text);
  QString Text() const;
  // Shows Done of Total under the text.
  void SetProgress(qint64 Done, qint64 Total);
  TSZLabel* LblText() const { return FLblText; }
  QProgressBar* Progress() const { return FProgress; }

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
  void FitText();

  TSZLabel* FLblText = nullptr;
  QProgressBar* FProgress = nullptr;
  bool FShownBefore = false;
};
