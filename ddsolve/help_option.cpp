/*
 * Looks for a help flag anywhere in the arguments, even where another option would take it as its
 * value.
 */
#include "ddsolve/help_option.h"

#include <cstdio>
#include <cstring>

bool printHelpIfAsked(int argc, char** argv, const char* usage) {
  for (int i = 0; i < argc; ++i)
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::fputs(usage, stdout);
      return true;
    }
  return false;
}
