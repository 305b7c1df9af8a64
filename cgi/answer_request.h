// The page's engine request: read and checked from its form-encoded body, and
// answered in JSON. Shared by the endpoint (answer.cgi) and the WebAssembly
// build the page runs in the browser, so that both answer alike.
#pragma once

#include <string>

#include "engine/engine.h"
#include "engine/par.h"

struct AnswerRequest {
  std::string position;  // the 56 characters of solver.cgi's request body
  bool figures = true;
  bool table = false;
  notation::Seat dealer = notation::Seat::kNorth;
  engine::Vulnerability vulnerability = engine::Vulnerability::kNone;
  int cards[52] = {};
  notation::Strain strain = notation::Strain::kSpades;
  notation::Seat mover = notation::Seat::kNorth;
};

// Reads body (position=...&figures=0|1&table=0|1&dealer=N|E|S|W&vul=None|NS|EW|All,
// form-encoded) into request and checks it as solver.cgi checks a position. On a
// fault returns false with the refusal's message.
bool readAnswerRequest(const std::string& body, AnswerRequest& request, std::string& message);

// The fields of the answer for a solved table (no braces): "tricks", "par" and
// the time, named "tableMs" beside the figures and "ms" alone.
std::string tableFields(const AnswerRequest& request, const engine::TrickTable& table,
                        double milliseconds);

// The whole answer, one JSON object without a line break: the figures'
// fields, then the table's. Empty when the solver's stop flag ended a search.
std::string answerJson(const AnswerRequest& request, engine::Solver& solver);
