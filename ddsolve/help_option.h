// --help (or -h) among a command's arguments: its usage on standard output,
// and the command ends with status 0, as asked, before anything else is read.
#pragma once

// True, with usage written to standard output, when the arguments ask for help.
bool printHelpIfAsked(int argc, char** argv, const char* usage);
