// TZExecutor: where the report's work runs. The engine raises its events on the thread
// that drives it (a background action in the program); what they do to the screen has
// to happen on the thread that owns the screen. An executor runs a piece of work there
// and returns once it has run, so the work may use the caller's stack and the order of
// the events is kept.
//
// The program's executor is its blocking hand-off to the user-interface thread
// (app/ZHandOff.h); a tool without windows runs the work at once (TZDirectExecutor).
#pragma once

#include <type_traits>

class TZExecutor {
 public:
  virtual ~TZExecutor() = default;

  // Runs Work and returns when it has run. An exception thrown by Work reaches the caller.
  template <typename TWork>
  void Run(TWork&& Work) {
    RunRaw(&Invoke<std::remove_reference_t<TWork>>, &Work);
  }

 protected:
  using TWorkFn = void (*)(void* Work);
  // Runs Fn(Work) where the executor runs its work, and waits for it.
  virtual void RunRaw(TWorkFn Fn, void* Work) = 0;

 private:
  template <typename TWork>
  static void Invoke(void* Work) {
    (*static_cast<TWork*>(Work))();
  }
};

// Runs the work at once, on the caller's thread.
class TZDirectExecutor final : public TZExecutor {
 protected:
  void RunRaw(TWorkFn Fn, void* Work) override { Fn(Work); }
};
