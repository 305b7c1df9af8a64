// ddsolve play: for every played board of PBN files, what each card cost
// against best play, one JSON line a board in file order, the boards solved
// on all cores.
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ddsolve/commands.h"
#include "ddsolve/file_arguments.h"
#include "ddsolve/game_source.h"
#include "ddsolve/help_option.h"
#include "ddsolve/output.h"
#include "ddsolve/play_report.h"
#include "engine/engine.h"
#include "engine/ordered_run.h"
#include "engine/play_analysis.h"
#include "notation/contract_text.h"
#include "notation/pbn.h"
#include "notation/pbn_play.h"
#include "notation/table_json.h"

namespace {

const char kUsage[] = "usage: ddsolve play [--threads N] [FILE ...]\n";

// Games held at once: read, analysed, then written before the next are read.
constexpr std::size_t kChunkGames = 2048;

struct PlayedBoard {
  const std::string* file;
  pbn::Board board;
  notation::PlayRecord record;
  std::string error;
};

// Analyses the boards on threads and writes a line for each in order; false
// when one of them could not be analysed.
bool analyseChunk(const std::vector<PlayedBoard>& boards, int threads) {
  bool failed = false;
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
              answer.line = playReportJson(played.board.number, played.record.contract, analysis);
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
        writeOutput("play", answer.line + "\n");
        return true;
      });
  return !failed;
}

}  // namespace

int runPlayCommand(int argc, char** argv) {
  if (printHelpIfAsked(argc, argv, kUsage)) return 0;
  std::vector<std::string> files;
  int threads = 0;
  std::string optionError;
  if (!parseFileArguments(argc, argv, nullptr, nullptr, &files, &threads, &optionError)) {
    std::fprintf(stderr, "ddsolve play: %s\n%s", optionError.c_str(), kUsage);
    return 2;
  }

  bool failed = false;
  std::size_t shown = 0;  // boards answered, played or with an error
  GameSource source(files);
  for (bool more = true; more;) {
    // A chunk of played games (and of games that cannot be read), in file order.
    std::vector<PlayedBoard> boards;
    while (boards.size() < kChunkGames) {
      SourceGame game;
      if (!(more = source.next(game))) break;
      std::optional<notation::PlayRecord> record = notation::readPlayRecord(game.board);
      // A game without play has nothing to analyse, unless it cannot be read.
      if (!record && game.board.error.empty()) continue;
      PlayedBoard played;
      played.file = game.file;
      played.board = std::move(game.board);
      if (record) played.record = std::move(*record);
      played.error = played.board.error.empty() ? played.record.error : played.board.error;
      boards.push_back(std::move(played));
    }
    shown += boards.size();
    failed = !analyseChunk(boards, threads) || failed;
  }
  // Silence would read as "nothing to report" where nothing was looked at.
  if (shown == 0) {
    std::fprintf(stderr, "ddsolve play: no game has a Play section\n");
    return 1;
  }
  return failed ? 1 : 0;
}
