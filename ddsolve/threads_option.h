// The --threads N option shared by ddsolve's subcommands.
#pragma once

#include <string>

// Reads --threads N (or --threads=N) from argv; every other argument is
// refused. threads defaults to the number of cores. Returns false with a
// message on a bad option.
bool parseThreadsOption(int argc, char** argv, int* threads, std::string* error);

// The number of cores, at least 1.
int defaultThreads();
