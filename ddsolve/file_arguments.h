// The arguments of the commands that read PBN files (table, play): the
// files and the shared --threads N, and a flag of the command's own.
#pragma once

#include <string>
#include <vector>

// Every argument that is not an option (or is "-", standard input) is a
// file; "-" alone when there is none. flag, when not null, sets *flagGiven;
// --threads N goes to parseThreadsOption, which refuses every other option.
// False with a message on a bad option.
bool parseFileArguments(int argc, char** argv, const char* flag, bool* flagGiven,
                        std::vector<std::string>* files, int* threads, std::string* error);
