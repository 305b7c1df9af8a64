// Standard output of every ddsolve command. Output that cannot be written
// (a full disk, a reader that has gone) means nobody reads the answers: the
// command says so and stops at once rather than work on for nobody.
#pragma once

#include <string>

// Writes text to standard output, flushed when flush (answers that come one
// at a time go out as they come); on failure prints "ddsolve COMMAND: cannot
// write the output: why" and ends the process with status 1.
void writeOutput(const char* command, const std::string& text, bool flush = true);

// Flushes standard output, with writeOutput's message and status on failure.
void finishOutput(const char* command);
