#include "base/json_read.h"

namespace brenvo {
namespace {

// Thrown from the parser's callback, which has no other way to stop it.
struct TooDeep {};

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
    } catch (const typename Json::exception& e) {
        out.error = e.what();
    }
    return out;
}

template JsonRead<nlohmann::json> read_json<nlohmann::json>(std::string_view,
                                                            const nlohmann::json::parser_callback_t&);
template JsonRead<nlohmann::ordered_json> read_json<nlohmann::ordered_json>(
    std::string_view, const nlohmann::ordered_json::parser_callback_t&);

}  // namespace brenvo
