/*
 * Turns Python integers into the C++ numbers the calls use and raises ValueError for a wrong type
 * or range. Each public function goes through unsignedOf first and then applies its own limits.
 */
#include "python/arguments.h"

#include <string>

#include "engine/thread_limit.h"

namespace py = pybind11;

namespace {

// The value as an unsigned 64-bit number, false for anything else
// (a negative or larger number, a float, a string).
bool unsignedOf(const py::handle& value, unsigned long long& n) {
  if (!PyLong_Check(value.ptr())) return false;
  n = PyLong_AsUnsignedLongLong(value.ptr());
  // A negative number or one above 2^64-1 leaves a Python error set; it is cleared so that the
  // caller's ValueError is the one raised.
  if (PyErr_Occurred()) {
    PyErr_Clear();
    return false;
  }
  return true;
}

}  // namespace

std::uint64_t dealCountOf(const py::handle& value, const char* what) {
  unsigned long long n;
  if (!unsignedOf(value, n) || n > 1000000000000ULL)
    throw py::value_error(std::string("the ") + what + " is a number from 0 to 10^12");
  return n;
}

std::uint64_t seedOf(const py::handle& value) {
  unsigned long long n;
  if (!unsignedOf(value, n)) throw py::value_error("the seed is a number from 0 to 2^64-1");
  return n;
}

int threadsOf(const py::handle& value) {
  if (value.is_none()) return engine::defaultThreads();
  unsigned long long n;
  if (!unsignedOf(value, n) || n < 1 || n > (unsigned long long)engine::kMostThreads)
    throw py::value_error("threads is a number from 1 to " + std::to_string(engine::maxThreads()) +
                          " (None: all cores)");
  // A count within kMostThreads but above maxThreads() gets its own message about memory, not the
  // range message.
  if (n > (unsigned long long)engine::maxThreads())
    throw py::value_error("threads=" + std::to_string(n) + " " +
                          engine::threadMemoryShortage(long(n)));
  return int(n);
}
