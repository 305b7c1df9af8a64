// The engine's entries for the browser (built to WebAssembly, run in a Web
// Worker): the page's requests in the endpoint's form body, answered with the
// endpoint's JSON. Each worker keeps one solver, and its table, for its life,
// as an answering process of the endpoint does.
#include <emscripten/emscripten.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "cgi/answer_request.h"
#include "engine/engine.h"
#include "notation/report_json.h"
#include "notation/request_check.h"

namespace {

engine::Solver& solver() {
  static engine::Solver kept;
  return kept;
}

// The text handed back to JavaScript stays valid until the next call.
const char* handOut(const std::string& text) {
  static std::string kept;
  kept = text;
  return kept.c_str();
}

}  // namespace

extern "C" {

// Makes the solver and its table before the first question, so that the
// first answer does not wait for them.
EMSCRIPTEN_KEEPALIVE void engineStart() { solver(); }

// The endpoint's answer to one request body, or {"error":"..."} for a refusal.
EMSCRIPTEN_KEEPALIVE const char* engineAnswer(const char* body) {
  AnswerRequest request;
  std::string message;
  if (!readAnswerRequest(body, request, message)) return handOut(notation::errorJson(message));
  return handOut(answerJson(request, solver()));
}

// What a request asks for, so that the page can share a table's strains out
// among workers: {"figures":true,"table":false}, or the refusal.
EMSCRIPTEN_KEEPALIVE const char* engineRequestKind(const char* body) {
  AnswerRequest request;
  std::string message;
  if (!readAnswerRequest(body, request, message)) return handOut(notation::errorJson(message));
  return handOut(std::string("{\"figures\":") + (request.figures ? "true" : "false") +
                 ",\"table\":" + (request.table ? "true" : "false") + "}");
}

// The answer without its table: the figures alone, or {} when none are asked for.
EMSCRIPTEN_KEEPALIVE const char* engineFigures(const char* body) {
  AnswerRequest request;
  std::string message;
  if (!readAnswerRequest(body, request, message)) return handOut(notation::errorJson(message));
  if (!request.figures) return handOut("{}");
  request.table = false;
  return handOut(answerJson(request, solver()));
}

// One strain of a table request's deal: {"tricks":[N,E,S,W],"nodes":123}.
EMSCRIPTEN_KEEPALIVE const char* engineColumn(const char* body, int strain) {
  AnswerRequest request;
  std::string message;
  if (!readAnswerRequest(body, request, message)) return handOut(notation::errorJson(message));
  if (strain < 0 || strain >= notation::kStrains) return handOut(notation::errorJson("bad strain"));
  const engine::TableColumn column =
      solver().tableColumn(request.cards, notation::strainAt(strain));
  char json[96];
  std::snprintf(json, sizeof json, "{\"tricks\":[%d,%d,%d,%d],\"nodes\":%llu}",
                column.tricks(notation::declarerAt(0)), column.tricks(notation::declarerAt(1)),
                column.tricks(notation::declarerAt(2)), column.tricks(notation::declarerAt(3)),
                static_cast<unsigned long long>(column.nodes));
  return handOut(json);
}

// The table's fields of the answer (as answerJson writes them, no braces) from
// the 20 tricks solved apart, declarer by declarer, strains S H D C NT.
EMSCRIPTEN_KEEPALIVE const char* engineTableFields(const char* body, const char* tricks,
                                                   double milliseconds) {
  AnswerRequest request;
  std::string message;
  if (!readAnswerRequest(body, request, message)) return handOut(notation::errorJson(message));
  engine::TrickTable table;
  const char* at = tricks;
  for (int declarer = 0; declarer < 4; declarer++)
    for (int strain = 0; strain < 5; strain++) {
      int value = 0, used = 0;
      if (std::sscanf(at, "%d%n", &value, &used) != 1)
        return handOut(notation::errorJson("bad tricks"));
      table.tricks(notation::declarerAt(declarer), notation::strainAt(strain)) = value;
      at += used;
    }
  return handOut(tableFields(request, table, milliseconds));
}

// For the bench (scripts/bench-web): a position's figures by a fresh solver, as
// the native bench solves them, with the search's time alone:
// {"nodes":123,"ms":4.5}. body is the 56-character position itself.
EMSCRIPTEN_KEEPALIVE const char* engineBenchFigures(const char* body) {
  const notation::RequestPosition position =
      notation::readRequest(body, std::strlen(body), notation::RequestRules::kExact);
  if (!position.error.empty()) return handOut(notation::errorJson(position.error));
  engine::Solver fresh;
  const auto start = std::chrono::steady_clock::now();
  const engine::Figures figures =
      fresh.figures(position.cards.data(), position.strain, position.mover);
  const double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  char json[64];
  std::snprintf(json, sizeof json, "{\"nodes\":%llu,\"ms\":%.3f}",
                static_cast<unsigned long long>(figures.nodes), ms);
  return handOut(json);
}

}  // extern "C"
