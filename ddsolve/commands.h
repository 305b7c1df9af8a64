// The subcommands of ddsolve. Each reads its arguments (after the
// subcommand's name) and returns the process exit status.
#pragma once

int runFiguresCommand(int argc, char** argv);
int runTableCommand(int argc, char** argv);
int runDealCommand(int argc, char** argv);
int runLeadCommand(int argc, char** argv);
int runSimulateCommand(int argc, char** argv);
int runPlayCommand(int argc, char** argv);
