// The README's examples of the command line and the CGI, run as written: each
// "$ printf '...' | ... build/PROGRAM ..." line, and each of the simulations
// ("$ build/ddsolve deal|lead|simulate ..."), with the output shown below it
// (times blanked, as they vary; a line "..." stands for any lines).
#include <gtest/gtest.h>

// GCC 12 at -O2 with the sanitizers warns inside <regex>'s own std::function
// members (a false positive in the library's code, not in this file's).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include <cstdio>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace {

struct Example {
  std::string command;  // as in the README
  std::string output;   // the indented lines after it, up to the next paragraph
};

std::vector<Example> examples() {
  std::ifstream file(BENCH_DIR "/../README.md");
  std::vector<std::string> lines;
  for (std::string line; std::getline(file, line);) lines.push_back(line);
  const std::regex piped(R"(^    \$ (printf '[^']*' \| (CONTENT_LENGTH=[0-9]+ )?build/.*)$)");
  const std::regex simulation(R"(^    \$ (build/ddsolve (deal|lead|simulate) .*)$)");
  std::vector<Example> found;
  for (size_t i = 0; i < lines.size(); ++i) {
    std::smatch match;
    if (!std::regex_match(lines[i], match, piped) && !std::regex_match(lines[i], match, simulation))
      continue;
    Example example{match[1], ""};
    size_t end = i + 1;
    while (end < lines.size() && (lines[end].empty() || lines[end].rfind("    ", 0) == 0) &&
           lines[end].rfind("    $", 0) != 0)
      ++end;
    while (end > i + 1 && lines[end - 1].empty()) --end;
    for (size_t k = i + 1; k < end; ++k)
      example.output += (lines[k].empty() ? "" : lines[k].substr(4)) + "\n";
    found.push_back(example);
  }
  return found;
}

std::string run(std::string command) {
  const std::pair<std::string, std::string> programs[] = {{"build/ddsolve", DDSOLVE},
                                                          {"build/solver.cgi", SOLVER_CGI}};
  for (const auto& [name, path] : programs) {
    const size_t at = command.find(name);
    if (at != std::string::npos) command.replace(at, name.size(), path);
  }
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return "(could not run)";
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
  pclose(pipe);
  return output;
}

std::string withoutTimes(const std::string& text) {
  std::string blanked = std::regex_replace(text, std::regex(R"("ms":[0-9.]+)"), "\"ms\":0");
  blanked = std::regex_replace(blanked, std::regex(R"("seconds":[0-9.]+)"), "\"seconds\":0");
  blanked = std::regex_replace(blanked, std::regex(R"(time=[0-9.]+\(sec\))"), "time=(sec)");
  while (!blanked.empty() && blanked.back() == '\n') blanked.pop_back();
  return blanked;
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

// Output lines from i on are what the README shows from line j on, where a
// line "..." there stands for any number of lines.
bool matchFrom(const std::vector<std::string>& got, size_t i, const std::vector<std::string>& want,
               size_t j) {
  if (j == want.size()) return i == got.size();
  if (want[j] == "...") {
    for (size_t k = i; k <= got.size(); ++k)
      if (matchFrom(got, k, want, j + 1)) return true;
    return false;
  }
  return i < got.size() && got[i] == want[j] && matchFrom(got, i + 1, want, j + 1);
}

bool matches(const std::string& output, const std::string& shown) {
  return matchFrom(linesOf(output), 0, linesOf(shown), 0);
}

TEST(ReadmeExamples, PrintWhatTheReadmeShows) {
  const std::vector<Example> found = examples();
  // Both programs' examples are there (an example that lost its indentation is no longer found).
  for (const char* program : {"build/ddsolve figures", "build/solver.cgi"}) {
    bool shown = false;
    for (const Example& example : found)
      shown |= example.command.find(program) != std::string::npos;
    EXPECT_TRUE(shown) << "no example of " << program << " in README.md";
  }
  for (const Example& example : found) {
    const std::string output = withoutTimes(run(example.command));
    const std::string shown = withoutTimes(example.output);
    EXPECT_TRUE(matches(output, shown)) << example.command << "\nprints:\n"
                                        << output << "\nREADME shows:\n"
                                        << shown;
  }
}

}  // namespace
