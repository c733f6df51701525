// TZExecutor: where the report's work runs. The engine raises its events on the thread
// that drives it (a background action in the program); what they do to the screen has
// to happen on the thread that owns the screen. An executor runs pieces of work there,
// one at a time and in the order they were given, whether they were given by Run or
// by Post.
//
// Run(Work) returns once the work has run, so the work may use the caller's stack and
// its answer can be read at once: for what waits on the user (a dialog) or must be
// seen done. Post(Work) returns at once: the work is moved into the executor and runs
// later, after everything given before it; it must own what it uses (capture by
// value). An exception thrown by a Run's work reaches that caller; one thrown by a
// posted work reaches a later caller of Run or Post (the executor says which).
//
// The program's executor is its hand-off to the user-interface thread
// (app/ZHandOff.h); a tool without windows runs the work at once (TZDirectExecutor).
#pragma once

#include <type_traits>
#include <utility>

class TZExecutor {
 public:
  virtual ~TZExecutor() = default;

  // Runs Work and returns when it has run. An exception thrown by Work reaches the caller.
  template <typename TWork>
  void Run(TWork&& Work) {
    // Invoke casts back to the same (possibly const) type.
    RunRaw(&Invoke<std::remove_reference_t<TWork>>,
           const_cast<void*>(static_cast<const void*>(&Work)));
  }

  // Has Work run after everything given so far, without waiting for it.
  template <typename TWork>
  void Post(TWork&& Work) {
    using TOwned = std::decay_t<TWork>;
    if (RunsHere()) {
      Work();
      return;
    }
    PostRaw(&Invoke<TOwned>, new TOwned(std::forward<TWork>(Work)), &Drop<TOwned>);
  }

 protected:
  using TWorkFn = void (*)(void* Work);
  // Runs Fn(Work) where the executor runs its work, and waits for it.
  virtual void RunRaw(TWorkFn Fn, void* Work) = 0;
  // True when work given on the calling thread would run at once anyway (Post then
  // runs it without moving it).
  virtual bool RunsHere() const { return false; }
  // Has Fn(Work) run there after what was given before, then Release(Work). Release
  // is called even when Fn throws, and when the work never runs. By default through
  // RunRaw, waiting for it.
  virtual void PostRaw(TWorkFn Fn, void* Work, TWorkFn Release) {
    const TZRelease Guard{Release, Work};
    RunRaw(Fn, Work);
  }

 private:
  struct TZRelease {
    TWorkFn Fn;
    void* Work;
    ~TZRelease() { Fn(Work); }
  };

  template <typename TWork>
  static void Invoke(void* Work) {
    (*static_cast<TWork*>(Work))();
  }
  template <typename TWork>
  static void Drop(void* Work) {
    delete static_cast<TWork*>(Work);
  }
};

// Runs the work at once, on the caller's thread.
class TZDirectExecutor final : public TZExecutor {
 protected:
  void RunRaw(TWorkFn Fn, void* Work) override { Fn(Work); }
  bool RunsHere() const override { return true; }
};
