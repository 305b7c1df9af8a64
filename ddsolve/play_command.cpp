// ddsolve play: for every played board of PBN files, what each card cost
// against best play, one JSON line a board in file order, the boards solved
// on all cores.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "ddsolve/commands.h"
#include "ddsolve/file_arguments.h"
#include "engine/engine.h"
#include "engine/ordered_run.h"
#include "engine/play_analysis.h"
#include "notation/contract_text.h"
#include "notation/pbn.h"
#include "notation/pbn_play.h"
#include "notation/report_json.h"
#include "notation/table_json.h"

namespace {

const char kUsage[] = "usage: ddsolve play [--threads N] [FILE ...]\n";

bool readText(const std::string& file, std::string& text) {
  if (file == "-") {
    text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    return !std::cin.bad();
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  std::ostringstream content;
  content << in.rdbuf();
  text = content.str();
  return !in.bad();
}

struct PlayedBoard {
  const std::string* file;
  pbn::Board board;
  notation::PlayRecord record;
  std::string error;
};

std::string analysisJson(const PlayedBoard& played, const engine::PlayAnalysis& analysis) {
  std::string out = "{\"board\":" + notation::jsonString(played.board.number) + ",\"contract\":\"" +
                    notation::contractText(played.record.contract) +
                    "\",\"dd\":" + std::to_string(analysis.doubleDummy) + ",\"cards\":[";
  for (size_t i = 0; i < analysis.cards.size(); ++i) {
    const engine::PlayedCard& card = analysis.cards[i];
    out += std::string(i ? "," : "") + "{\"card\":\"" + notation::cardName(card.card) +
           "\",\"seat\":\"" + notation::seatLetter(card.seat) +
           "\",\"cost\":" + std::to_string(card.cost()) +
           ",\"tricks\":" + std::to_string(card.tricks) + "}";
  }
  return out + "],\"taken\":{\"declarer\":" + std::to_string(analysis.declarerTaken) +
         ",\"defenders\":" + std::to_string(analysis.defendersTaken) +
         "},\"result\":" + std::to_string(analysis.result) + "}";
}

}  // namespace

int runPlayCommand(int argc, char** argv) {
  std::vector<std::string> files;
  int threads = 0;
  std::string optionError;
  if (!parseFileArguments(argc, argv, nullptr, nullptr, &files, &threads, &optionError)) {
    std::fprintf(stderr, "ddsolve play: %s\n%s", optionError.c_str(), kUsage);
    return 2;
  }

  bool failed = false;
  std::vector<PlayedBoard> boards;
  for (const std::string& file : files) {
    std::string text;
    if (!readText(file, text)) {
      failed = true;
      std::printf("%s\n",
                  notation::boardErrorJson(
                      file, 0, "", std::string("cannot read the file: ") + std::strerror(errno))
                      .c_str());
      continue;
    }
    for (pbn::Board& board : pbn::read(text)) {
      PlayedBoard played;
      played.file = &file;
      played.board = std::move(board);
      std::optional<notation::PlayRecord> record = notation::readPlayRecord(played.board);
      if (!record) continue;
      played.record = std::move(*record);
      played.error = played.record.error;
      if (!played.board.error.empty()) played.error = played.board.error;
      boards.push_back(std::move(played));
    }
  }
  std::fflush(stdout);

  struct Answer {
    std::string line;
    bool failed = false;
  };
  engine::runOrdered<Answer>(
      boards.size(), threads, std::size_t(threads) * 2,
      [&boards] {
        return [&boards, solver = std::make_shared<engine::Solver>()](std::uint64_t k) {
          const PlayedBoard& played = boards[k];
          Answer answer;
          std::string error = played.error;
          if (error.empty()) {
            const engine::PlayAnalysis analysis =
                engine::analysePlay(*solver, played.board.cards, played.record.contract,
                                    played.record.leader, played.record.tricks);
            if (analysis.error.empty())
              answer.line = analysisJson(played, analysis);
            else
              error = analysis.error;
          }
          if (!error.empty()) {
            answer.failed = true;
            answer.line = notation::boardErrorJson(*played.file, played.board.game,
                                                   played.board.number, error);
          }
          return answer;
        };
      },
      [&](std::uint64_t, Answer answer) {
        failed = failed || answer.failed;
        std::printf("%s\n", answer.line.c_str());
        std::fflush(stdout);
        return true;
      });
  return failed ? 1 : 0;
}
