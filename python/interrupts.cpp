#include "python/interrupts.h"

namespace {

// Often enough for a prompt stop, rarely enough to cost nothing.
constexpr std::chrono::milliseconds kInterval{20};

}  // namespace

InterruptCheck::InterruptCheck() : next_(std::chrono::steady_clock::now() + kInterval) {
  // Python runs signal handlers on its main thread only: other threads need
  // not wait for the lock to find nothing.
  const pybind11::module_ threading = pybind11::module_::import("threading");
  onMainThread_ = threading.attr("current_thread")().is(threading.attr("main_thread")());
}

InterruptCheck::~InterruptCheck() {
  if (type_ == nullptr) return;
  pybind11::gil_scoped_acquire lock;
  Py_XDECREF(type_);
  Py_XDECREF(value_);
  Py_XDECREF(traceback_);
}

bool InterruptCheck::interrupted() {
  if (type_ != nullptr) return true;
  if (!onMainThread_) return false;
  const auto now = std::chrono::steady_clock::now();
  if (now < next_) return false;
  next_ = now + kInterval;
  pybind11::gil_scoped_acquire lock;
  if (PyErr_CheckSignals() == 0) return false;
  // Kept aside: the thread's error indicator must be clear while others run.
  PyErr_Fetch(&type_, &value_, &traceback_);
  return true;
}

void InterruptCheck::raiseIfInterrupted() {
  if (type_ == nullptr) return;
  PyErr_Restore(type_, value_, traceback_);
  type_ = value_ = traceback_ = nullptr;
  throw pybind11::error_already_set();
}
