// Move choice of the soak bots from the board of a state report: random, or greedy (the move that
// merges the most points, then leaves the most empty cells); and the screen a player faces. The
// benchmarks play their games with these too.
#pragma once

#include <nlohmann/json.hpp>

#include <random>

// In the order of the rules' directions.
enum class Move { Left, Right, Up, Down };
enum class BotKind { Random, Greedy };

Move chooseMove(const nlohmann::json& board, BotKind kind, std::mt19937_64& rng);

// The screen in front whose buttons a player would press next (a LAYERTYPE; 2, the board, when no
// pop-up is displayed).
int frontScreen(const nlohmann::json& report);
