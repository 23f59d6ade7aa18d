// The DNS client's two ends: a query encodes only names whose labels fit and
// decodes back to that name; an answer is judged by its header alone, in the
// order the checks are documented.
#include <string>

#include "backend/network/dns_benchmark.h"
#include "fuzz_support.h"

namespace {

unsigned get16(std::string_view s, std::size_t at) {
    return static_cast<unsigned>(static_cast<unsigned char>(s[at])) << 8 |
           static_cast<unsigned char>(s[at + 1]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace brenvo;
    const std::string_view text = fuzz::as_text(data, size);
    const std::uint16_t id = size >= 2 ? static_cast<std::uint16_t>(get16(text, 0)) : 0;

    const std::optional<std::string> error = dns_answer_error(text, id);
    if (size < 12) {
        FUZZ_CHECK(error == std::optional<std::string>("响应过短"));
    } else {
        const bool good = (static_cast<unsigned char>(text[3]) & 0x0F) == 0 && get16(text, 6) != 0;
        FUZZ_CHECK(error.has_value() != good);
        FUZZ_CHECK(dns_answer_error(text, static_cast<std::uint16_t>(id + 1)) ==
                   std::optional<std::string>("响应 ID 不匹配"));
    }

    const std::optional<std::string> query = encode_dns_query(text, id);
    if (!query) return 0;
    FUZZ_CHECK(query->size() >= 12 + 1 + 4);
    FUZZ_CHECK(get16(*query, 0) == id && get16(*query, 4) == 1);
    // The question's labels, joined by dots, are the name again.
    std::string name;
    std::size_t at = 12;
    while (at < query->size() && (*query)[at] != 0) {
        const std::size_t len = static_cast<unsigned char>((*query)[at]);
        FUZZ_CHECK(len >= 1 && len <= 63 && at + 1 + len < query->size());
        if (!name.empty()) name += '.';
        name.append(*query, at + 1, len);
        at += 1 + len;
    }
    FUZZ_CHECK(at + 5 == query->size());
    FUZZ_CHECK(get16(*query, at + 1) == 1 && get16(*query, at + 3) == 1);
    std::string_view host = text;
    if (!host.empty() && host.back() == '.') host.remove_suffix(1);
    FUZZ_CHECK(name == host);
    return 0;
}
