// JSON lines of ddsolve and the page's answers.
#pragma once

#include <string>

#include "engine/engine.h"

// A JSON string literal (quotes included) for text.
std::string jsonString(const std::string& text);

// {"ns":7,"ew":6,"best":"as","cards":{"as":7,...},"nodes":12345,"ms":3.2}:
// cards in card-index order (spades ace to two, then hearts, diamonds, clubs),
// named as in the report (rank letter, suit letter).
std::string figuresJson(const engine::Figures& figures, double milliseconds);

// {"error":"..."}
std::string errorJson(const std::string& message);

// A card's name as the report writes it: "as", "th", "2c".
std::string cardName(int index);
