#pragma once
// JSON that another program, a user or a peer can write: settings, the
// registry store, the startup manager's records, the elevated helper's
// requests and results, the environment file, service replies, script
// output. nlohmann's values copy, compare and print themselves by recursion,
// one call per level (an ordered object even copies its earlier members
// while it grows), so a document nested a hundred thousand deep ends the
// process on a full stack. Every such reader parses through read_json,
// which refuses deeper nesting while it parses, before a value that deep
// exists. No file or reply the program reads comes anywhere near the bound.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace brenvo {

// Levels of arrays and objects a document may nest: `[[1]]` has 2.
inline constexpr int kMaxJsonDepth = 512;

// The refusal's text, in place of the parser's.
std::string json_too_deep_text();

template <class Json>
struct JsonRead {
    std::optional<Json> value;
    // When `value` is absent: the parser's own words (in whole characters:
    // its "last read" may end inside a character) or json_too_deep_text().
    std::string error;
    // And the kind of failure in our own words, for a text the window shows
    // ("第 1 行第 1 列不是有效的 JSON"); `error` then belongs in the log.
    std::string reason;
};

// Parses `text` as one whole document (whitespace may follow it, nothing
// else). `on_event`, when given, sees every parser event after the depth
// check, as the library's parser callback does, and may keep or drop values.
template <class Json>
JsonRead<Json> read_json(std::string_view text, const typename Json::parser_callback_t& on_event = nullptr);

extern template JsonRead<nlohmann::json> read_json<nlohmann::json>(std::string_view,
                                                                   const nlohmann::json::parser_callback_t&);
extern template JsonRead<nlohmann::ordered_json> read_json<nlohmann::ordered_json>(
    std::string_view, const nlohmann::ordered_json::parser_callback_t&);

}  // namespace brenvo
