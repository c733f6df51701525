// TZTestAnswers: answers the program's dialogs for its tests, nothing else.
//
// With the environment variable ZELT_TEST_ANSWERS set when the program starts (or
// with Install() from an in-process test), every message dialog that shows is
// answered with the next answer of the list, separated by "|": a button caption (its
// "&" left out, e.g. "Voir les logs") clicks that button, "close" closes the dialog
// through its close box (as does an answer that names no button of the dialog). When the log window
// shows, the next answer must be "close", which closes it, or "save-as", which opens its save
// dialog and leaves it open. "close-main", "click-install" and
// "click-uninstall", once at the head of the list, close the main window or click its "Installer"
// or "Désinstaller" button as soon as the window is shown and takes input (the way a user ends the
// program from the directory view or starts an installation or a removal). Each dialog is also
// written to standard error as one line
// "[dialog] <title>: <message>" (line breaks as "\n"). Unset: no effect at all.
#pragma once

#include <QObject>
#include <QStringList>

class TZTestAnswers : public QObject {
 public:
  // Installs the answers of ZELT_TEST_ANSWERS, when that is set.
  static void InstallFromEnvironment();
  // Installs Answers for the whole application (replacing earlier ones).
  static TZTestAnswers& Install(const QStringList& Answers);

  // What was shown, in order: "<title>: <message>" of each dialog, "Logs" for the log.
  const QStringList& Shown() const { return FShown; }
  // Answers not used yet.
  const QStringList& Pending() const { return FAnswers; }

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void Answer(QWidget* Window);
  void PollMainWindow();

  QStringList FAnswers;
  QStringList FStanding;  // "always:" answers
  QStringList FShown;
};
