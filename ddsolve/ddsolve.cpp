// ddsolve: the fast engine from the command line.
#include <cstdio>
#include <cstring>

#include "ddsolve/commands.h"

namespace {

const char kUsage[] =
    "usage: ddsolve figures [--threads N]              positions (one request body a line) on\n"
    "                                                  standard input; one JSON line each\n"
    "       ddsolve table [--threads N] [--pbn] [FILE ...]  a table and par for every PBN board\n"
    "       ddsolve deal [--count N] [--seed S] [--shard I/K] [--threads N] [--pbn] [CONSTRAINT "
    "...]\n"
    "                                                  deals meeting the constraints\n";

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "figures") == 0)
    return runFiguresCommand(argc - 2, argv + 2);
  if (argc >= 2 && std::strcmp(argv[1], "table") == 0) return runTableCommand(argc - 2, argv + 2);
  if (argc >= 2 && std::strcmp(argv[1], "deal") == 0) return runDealCommand(argc - 2, argv + 2);
  std::fputs(kUsage, stderr);
  return 2;
}
