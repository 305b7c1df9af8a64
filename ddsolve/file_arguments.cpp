/*
 * Sorts a command's arguments in one pass into its own flag, file names and options, then has
 * parseThreadsOption judge the collected options together.
 */
#include "ddsolve/file_arguments.h"

#include <cstring>

#include "ddsolve/threads_option.h"

bool parseFileArguments(int argc, char** argv, const char* flag, bool* flagGiven,
                        std::vector<std::string>* files, int* threads, std::string* error) {
  std::vector<char*> options;
  for (int i = 0; i < argc; ++i) {
    if (flag != nullptr && std::strcmp(argv[i], flag) == 0) {
      *flagGiven = true;
    } else if (argv[i][0] == '-' && argv[i][1] != '\0') {
      options.push_back(argv[i]);
      // The value must travel with its option, or the 4 of "--threads 4" would be taken for a
      // file.
      if (std::strcmp(argv[i], "--threads") == 0 && i + 1 < argc) options.push_back(argv[++i]);
    } else {
      files->push_back(argv[i]);
    }
  }
  if (!parseThreadsOption(int(options.size()), options.data(), threads, error)) return false;
  if (files->empty()) files->push_back("-");
  return true;
}
