// TFormThread: one background action (a named piece of work that reads or writes the
// disk) on its own thread, at the highest normal priority.
//
// The action calls the game patcher directly and hands every window change to the
// user-interface thread through the blocking hand-off (app/ZHandOff.h). The thread
// object releases itself when its body has ended; the waiter learns of the release
// through a flag that it owns, never through the object.
//
// The four actions: "FirstStartCheck", "GamePathEdited", "StartInstall",
// "StartUninstall" (names compared exactly); any other name runs nothing.
#pragma once

#include <QString>
#include <QThread>
#include <atomic>
#include <memory>

class TFormThread : public QThread {
  Q_OBJECT

 public:
  // What the waiter learns of the thread, without reading the object: Ended once the
  // body has run (the last hand-off is done), Released once the object is gone.
  struct TZEnd {
    std::atomic<bool> Ended{false};
    std::atomic<bool> Released{false};
  };

  // Creates the thread suspended (start runs it); it deletes itself once its body has
  // ended, then sets End->Released (on the user-interface thread).
  TFormThread(const QString& Action, std::shared_ptr<TZEnd> End);

  const QString& Action() const { return FThrAction; }
  void SetAction(const QString& Value) { FThrAction = Value; }

  // User-interface thread: runs Action on a new action thread and returns once the
  // thread has ended and been released, serving its hand-offs and the window
  // messages meanwhile.
  static void Run(const QString& Action);

 protected:
  void run() override;

 private:
  void Execute();
  void FirstStartCheck();
  void GamePathEdited();
  // StartInstall (Install true) and StartUninstall.
  void StartSetup(bool Install);

  QString FThrAction;
  std::shared_ptr<TZEnd> FEnd;
};
