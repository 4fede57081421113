// Move choice of the soak bots from the board of a state report: random, or greedy (the move that
// merges the most points, then leaves the most empty cells).
#pragma once

#include <nlohmann/json.hpp>

#include <random>

// In the order of the rules' directions.
enum class Move { Left, Right, Up, Down };
enum class BotKind { Random, Greedy };

Move chooseMove(const nlohmann::json& board, BotKind kind, std::mt19937_64& rng);
