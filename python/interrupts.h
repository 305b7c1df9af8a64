// Ctrl-C during a long call: Python's signal handlers are run between deals
// or boards, with the interpreter lock taken briefly, so that a
// KeyboardInterrupt (or what a handler raises) stops the run.
#pragma once

#include <pybind11/pybind11.h>

#include <chrono>

class InterruptCheck {
 public:
  InterruptCheck();  // with the interpreter lock held
  ~InterruptCheck();
  InterruptCheck(const InterruptCheck&) = delete;
  InterruptCheck& operator=(const InterruptCheck&) = delete;

  // With the interpreter lock released: true once a signal handler raised
  // (then always). Looks at most every few milliseconds.
  bool interrupted();
  // With the lock held again: raises what the handler raised, if it did.
  void raiseIfInterrupted();

 private:
  bool onMainThread_ = false;
  std::chrono::steady_clock::time_point next_;
  PyObject* type_ = nullptr;
  PyObject* value_ = nullptr;
  PyObject* traceback_ = nullptr;
};
