// The simulations' part of the Python module.
#pragma once

#include <pybind11/pybind11.h>

void bindSimulations(pybind11::module_& m);
