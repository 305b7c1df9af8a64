// The --threads N option shared by ddsolve's subcommands, and the one cap
// on it that every subcommand applies.
#pragma once

#include <string>

// Reads --threads N (or --threads=N) from argv; every other argument is
// refused. threads defaults to the number of cores. Returns false with a
// message on a bad option, or on more threads than engine::maxThreads().
bool parseThreadsOption(int argc, char** argv, int* threads, std::string* error);

// Reads the value of --threads: false with a message naming it when it is not
// a number from 1 to engine::maxThreads() (saying how much memory it needs when it is
// above that only for lack of memory).
bool readThreadCount(const char* value, int* threads, std::string* error);
