#include "base/json_read.h"

#include <algorithm>

#include "base/unicode.h"

namespace brenvo {
namespace {

// Thrown from the parser's callback, which has no other way to stop it.
struct TooDeep {};

// "第 L 行第 C 列" of the byte the parser stopped at (1 for the first; one
// past the end when the text ended early), counted in characters, not in
// the parser's bytes: a Chinese word before it counts as its characters.
std::string position_text(std::string_view text, std::size_t byte) {
    if (byte == 0) return {};
    const std::size_t at = std::min(byte - 1, text.size());
    std::size_t line = 1;
    std::size_t column = 1;
    for (std::size_t i = 0; i < at; ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b == '\n') {
            ++line;
            column = 1;
        } else if ((b & 0xC0) != 0x80) {
            ++column;
        }
    }
    return "第 " + std::to_string(line) + " 行第 " + std::to_string(column) + " 列";
}

// The parser's failure kinds in our own words. Its message is the library's
// fixed text: "... syntax error while parsing value - invalid literal; last
// read: '...'".
std::string parse_reason(std::string_view text, std::size_t byte, std::string_view message) {
    if (text.find_first_not_of(" \t\n\r") == std::string_view::npos) return "内容为空";
    const std::string at = position_text(text, byte);
    if (message.find("unexpected end of input") != std::string_view::npos)
        return at.empty() ? "内容不完整" : "内容在" + at + "提前结束";
    if (message.find("invalid string") != std::string_view::npos)
        return (at.empty() ? "" : at + "的") + "字符串无效";
    if (message.find("invalid number") != std::string_view::npos)
        return (at.empty() ? "" : at + "的") + "数字无效";
    return at.empty() ? "内容不是有效的 JSON" : at + "不是有效的 JSON";
}

}  // namespace

std::string json_too_deep_text() {
    return "JSON 的嵌套超过 " + std::to_string(kMaxJsonDepth) + " 层";
}

template <class Json>
JsonRead<Json> read_json(std::string_view text, const typename Json::parser_callback_t& on_event) {
    using Event = typename Json::parse_event_t;
    // `depth` counts the containers already open around the one starting.
    const typename Json::parser_callback_t bounded = [&](int depth, Event event, Json& parsed) {
        if ((event == Event::object_start || event == Event::array_start) && depth >= kMaxJsonDepth)
            throw TooDeep{};
        return on_event ? on_event(depth, event, parsed) : true;
    };
    JsonRead<Json> out;
    try {
        out.value.emplace(Json::parse(text.begin(), text.end(), bounded));
    } catch (const TooDeep&) {
        out.error = json_too_deep_text();
        out.reason = out.error;
    } catch (const typename Json::parse_error& e) {
        out.error = whole_utf8(e.what());
        out.reason = parse_reason(text, e.byte, out.error);
    } catch (const typename Json::exception& e) {
        out.error = whole_utf8(e.what());
        out.reason = "内容无法解析";
    }
    return out;
}

template JsonRead<nlohmann::json> read_json<nlohmann::json>(std::string_view,
                                                            const nlohmann::json::parser_callback_t&);
template JsonRead<nlohmann::ordered_json> read_json<nlohmann::ordered_json>(
    std::string_view, const nlohmann::ordered_json::parser_callback_t&);

}  // namespace brenvo
