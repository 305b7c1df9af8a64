// The numbers the module's calls take, checked as ddsolve checks its
// options and refused with its messages (ValueError), whatever Python
// object they are.
#pragma once

#include <pybind11/pybind11.h>

#include <cstdint>

// A number of deals: 0 to 10^12. what names it in the message ("count").
std::uint64_t dealCountOf(const pybind11::handle& value, const char* what = "count");

// A run's seed: 0 to 2^64-1.
std::uint64_t seedOf(const pybind11::handle& value);

// threads: None for all cores, else 1 to engine::maxThreads().
int threadsOf(const pybind11::handle& value);
