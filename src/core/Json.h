#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

namespace vorn {

// Every JSON text the program reads is parsed here. The parser keeps its
// own stack, but copying, comparing or printing a value recurses once per
// level: a value nested a few thousand deep overflows the stack there. A
// text whose arrays and objects nest deeper than maxJsonDepth is refused
// whole, as the XML reader refuses elements nested too deep.
constexpr int maxJsonDepth = 100;

// The value of the text; for a text refused, a discarded value
// (is_discarded()) and why it was refused: the parser's message without the
// text it quotes (for an unclosed string that is the rest of the file), or
// "values nested too deep".
nlohmann::json parseJson(std::string_view text, std::string& why);

// parseJson, with "Can't open or parse: <source> [<why>]" in the log for a
// text refused.
nlohmann::json readJson(std::string_view text, const std::string& source);

} // namespace vorn
