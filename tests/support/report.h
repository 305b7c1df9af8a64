// Reads the CGI's answer back, for the end-to-end tests.
#pragma once

#include <map>
#include <string>

struct Report {
  int card = -1;  // card index of the card shown in line 1
  int ns = -1, ew = -1;
  int trump = -1;
  std::map<int, int> figures;  // card index -> figure, from line 3
  std::string line1;           // the first line, without its line break
  std::string rest;            // everything after the second line break, as received
};

// Parses a successful answer: the header, then "<card> NS/EW (ns/ew) time=...",
// "nodes=...", "tr=N est=[xy=n,...]". Returns false, with why, for anything else.
bool parseReport(const std::string& output, Report& report, std::string& why);
