// ddsolve: the fast engine from the command line.
#include <cstdio>
#include <cstring>

#include "ddsolve/commands.h"
#include "ddsolve/help_option.h"

namespace {

const char kUsage[] =
    "usage: ddsolve figures [--threads N]              positions (one request body a line) on\n"
    "                                                  standard input; one JSON line each\n"
    "       ddsolve table [--threads N] [--pbn] [FILE ...]  a table and par for every PBN board\n"
    "       ddsolve deal [--count N] [--seed S] [--shard I/K] [--threads N] [--pbn] "
    "[CONSTRAINT ...]\n"
    "                                                  deals meeting the constraints\n"
    "       ddsolve lead --contract 3NT-S [--vul NS] [--count N] [--seed S] [--shard I/K] "
    "[--threads N] CONSTRAINT ...\n"
    "                                                  every opening lead over such deals\n"
    "       ddsolve simulate [--count N] [--seed S] [--shard I/K] [--threads N] [--vul V]\n"
    "                        [--contract C ...] [--deals] [CONSTRAINT ...]\n"
    "                                                  the tables of such deals, contract odds\n"
    "       ddsolve play [--threads N] [FILE ...]       what every card played cost, per PBN "
    "board\n"
    "       ddsolve COMMAND --help                     the command's usage\n";

// run gets argc and argv already moved past the program's and the subcommand's names, so its
// argv[0] is the command's first own argument, and what it returns becomes the exit status.
struct Command {
  const char* name;
  int (*run)(int argc, char** argv);
};

// Names are matched whole and in this order. kUsage is separate text, so a command added here has
// to be described there too.
const Command kCommands[] = {
    {"figures", runFiguresCommand}, {"table", runTableCommand},       {"deal", runDealCommand},
    {"lead", runLeadCommand},       {"simulate", runSimulateCommand}, {"play", runPlayCommand},
};

}  // namespace

int main(int argc, char** argv) {
  // With no argument argv[1] is null, which strcmp must not be given. For "ddsolve deal --count 5"
  // argc is 4, and run gets 2 arguments starting at "--count".
  if (argc >= 2)
    for (const Command& command : kCommands)
      if (std::strcmp(argv[1], command.name) == 0) return command.run(argc - 2, argv + 2);
  // Reached only when no command matched, so "ddsolve deal --help" shows that command's usage
  // instead of this one.
  if (argc == 2 && printHelpIfAsked(1, argv + 1, kUsage)) return 0;
  std::fputs(kUsage, stderr);
  return 2;
}
