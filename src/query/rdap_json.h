// RDAP answers read into a JSON tree whose memory is bounded: a small answer
// of many tiny values would otherwise grow to dozens of times its size.
#pragma once

#include <cstddef>
#include <nlohmann/json_fwd.hpp>
#include <string_view>

namespace whois {

// About this much memory at most goes to the tree of one answer.
inline constexpr std::size_t answer_tree_budget = std::size_t{32} << 20;

enum class AnswerRead { ok, not_json, too_big };

// Parses text into `into`. Stops with too_big as soon as the tree would
// take more than `budget` bytes (estimated from what each value costs).
// Unless the result is ok, `into` is left null.
AnswerRead read_answer(std::string_view text, nlohmann::json& into, std::size_t budget = answer_tree_budget);

} // namespace whois
