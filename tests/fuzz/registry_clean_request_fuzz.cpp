// The registry-clean helper's request: a JSON array of entries. Every entry
// read holds UTF-8 texts, and the array written again reads to the same list.
#include <nlohmann/json.hpp>

#include "backend/wiring/helper_modes.h"
#include "base/unicode.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace brenvo;
    const RegistryCleanRequestParse parsed = parse_registry_clean_request(fuzz::as_text(data, size));
    FUZZ_CHECK(parsed.entries.has_value() == parsed.error.empty());
    if (!parsed.entries) return 0;
    nlohmann::json array = nlohmann::json::array();
    for (const RegistryCleanupEntry& e : *parsed.entries) {
        for (const std::string* s : {&e.name, &e.registry_root, &e.registry_subkey, &e.reason})
            FUZZ_CHECK(is_valid_utf8(*s));
        array.push_back({{"name", e.name},
                         {"registry_root", e.registry_root},
                         {"registry_subkey", e.registry_subkey},
                         {"reason", e.reason}});
    }
    const RegistryCleanRequestParse again = parse_registry_clean_request(array.dump());
    FUZZ_CHECK(again.entries.has_value() && *again.entries == *parsed.entries);
    return 0;
}
