// TFormThread: one background action (a piece of work that reads or writes the disk)
// on its own thread, at the highest normal priority.
//
// The action drives the setup session (patcher/game/ZSetupSession.h) and presents what
// it answers through its host, the main window (TZActionHost); every call to the host
// but the first three below runs on the user-interface thread, through the blocking
// hand-off (app/ZHandOff.h). The thread object releases itself when its body has
// ended; the waiter learns of the release through a flag that it owns, never through
// the object.
#pragma once

#include <QThread>
#include <atomic>
#include <memory>

#include "patcher/game/ZSetupSession.h"

// What the actions need of the windows.
class TZActionHost {
 public:
  // On the action thread (the user-interface thread waits in RunAction meanwhile).
  virtual TZSetupSession& SetupSession() = 0;
  // True at the program's first start only; clears the flag.
  virtual bool TakeFirstStart() = 0;
  // The game folder as the user typed it.
  virtual QString EditedGameDir() const = 0;

  // On the user-interface thread.
  virtual void ShowCheck(const QString& Text) = 0;
  virtual void HideCheck() = 0;
  // The check window's progress: Done of Total bytes hashed.
  virtual void ShowCheckProgress(qint64 Done, qint64 Total) = 0;
  // Shows the game folder (as Shown) and what the session found in it.
  virtual void ShowGameDir(const QString& Shown) = 0;
  // The start-up check failed: the dialog, then the end of the program.
  virtual void StartFailed(const TZStartResult& Result) = 0;
  // Steam was not found at start: the dialog that says the folder can be typed.
  virtual void ShowSteamMissing() = 0;
  // The game folder was brought back from an interrupted walk (Install: an
  // installation): the dialog that says so.
  virtual void ShowRecovered(bool Install) = 0;
  // The end of an installation (Install true) or a removal.
  virtual void ShowOutcome(bool Install, TZOutcome Outcome) = 0;
  // Another process holds the game folder: the dialog that offers to wait or to close.
  // True: wait.
  virtual bool AskWaitForFolder(const QString& GameDir) = 0;
  // The player chose to close rather than wait for the game folder: the program ends.
  virtual void CloseOnBusyFolder() = 0;
  // The walk of an installation or removal begins (Running true) or has ended: what
  // stops it is offered meanwhile.
  virtual void ShowWalkRunning(bool Running) = 0;

 protected:
  ~TZActionHost() = default;
};

// The session's steps as the windows show them: the check window with the text of each
// check, and the pauses that let the player read it. Called on the action thread.
class TZActionEvents final : public TZSessionEvents {
 public:
  explicit TZActionEvents(TZActionHost& Host) : FHost(Host) {}
  void CheckStep(TZCheckStep Step) override;
  // Posted (the action does not wait for it), once per thousandth of the total.
  void CheckProgress(qint64 Done, qint64 Total) override;
  void WalkStarting(bool Install) override;
  // The dialog; while the player waits, the check window says so.
  int WaitForFolder(const QString& GameDir, int Asked) override;

 private:
  TZActionHost& FHost;
  qint64 FShownPermille = -1;
};

// No Q_OBJECT: the thread has no signals or slots of its own. With it, the finishing
// thread would read the object's meta-object in code compiled into the program, which
// ThreadSanitizer then holds against the deletion without seeing the order that Qt's
// event queue and QThread's destructor (it waits for a thread still finishing) keep.
class TFormThread : public QThread {
 public:
  // What the waiter learns of the thread, without reading the object: Ended once the
  // body has run (the last hand-off is done), Released once the object is gone.
  struct TZEnd {
    std::atomic<bool> Ended{false};
    std::atomic<bool> Released{false};
  };

  // Creates the thread suspended (start runs it); it deletes itself once its body has
  // ended, then sets End->Released (on the user-interface thread).
  TFormThread(TZAction Action, TZActionHost& Host, std::shared_ptr<TZEnd> End);

  TZAction Action() const { return FThrAction; }

  // User-interface thread: runs Action on a new action thread and returns once the
  // thread has ended and been released, serving its hand-offs and the window
  // messages meanwhile.
  static void Run(TZAction Action, TZActionHost& Host);

 protected:
  void run() override;

 private:
  void Execute();
  void FirstStartCheck();
  void GamePathEdited();
  // StartInstall (Install true) and StartUninstall.
  void StartSetup(bool Install);

  TZAction FThrAction;
  TZActionHost& FHost;
  std::shared_ptr<TZEnd> FEnd;
};
