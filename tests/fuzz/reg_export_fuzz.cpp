// The .reg export. A tree made from the input is exported, and the export is
// read back: every key in order with its values, each value with the type and
// bytes it had; every line ends in CRLF and a wrapped hex line stays within
// 80 columns. Names hold no line break (the format cannot carry one).
#include <fuzzer/FuzzedDataProvider.h>

#include <string>
#include <vector>

#include "base/unicode.h"
#include "fuzz_support.h"
#include "platform/registry.h"

namespace {

using namespace brenvo;

struct Key {
    std::string path;
    std::vector<RegistryValue> values;
};

std::string fuzzed_name(FuzzedDataProvider& in, bool key) {
    std::string name = lossy_utf8(in.ConsumeRandomLengthString(24));
    std::erase_if(name, [&](char c) { return c == '\r' || c == '\n' || (key && c == '\\'); });
    if (key && name.empty()) name = "k";
    return name;
}

RegistryTree fuzzed_tree(FuzzedDataProvider& in, const std::string& path, int depth, std::vector<Key>* keys) {
    RegistryTree t;
    t.path = path;
    keys->push_back({path, {}});
    const std::size_t self = keys->size() - 1;
    const int value_count = in.ConsumeIntegralInRange(0, 4);
    for (int i = 0; i < value_count && in.remaining_bytes(); ++i) {
        RegistryValue v;
        v.name = fuzzed_name(in, false);
        v.type = in.PickValueInArray<std::uint32_t>({0, 1, 2, 3, 4, 7, 11, 0x1234});
        if (v.type == regtype::kSz && in.ConsumeBool())
            v.data = utf8_to_utf16le_bytes(lossy_utf8(in.ConsumeRandomLengthString(40)), true);
        else
            v.data = in.ConsumeBytes<std::uint8_t>(in.ConsumeIntegralInRange(0, 120));
        t.values.push_back(v);
        (*keys)[self].values.push_back(std::move(v));
    }
    const int sub_count = depth < 3 ? in.ConsumeIntegralInRange(0, 3) : 0;
    for (int i = 0; i < sub_count && in.remaining_bytes(); ++i) {
        const std::string name = fuzzed_name(in, true);
        RegistryTree s = fuzzed_tree(in, path.empty() ? name : path + "\\" + name, depth + 1, keys);
        s.name = name;
        t.subkeys.push_back(std::move(s));
    }
    return t;
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// A quoted text with \\ and \" escapes from `at` (just past the opening
// quote) to its closing quote; `at` ends past the closing quote.
std::string unquote(const std::string& line, std::size_t& at) {
    std::string out;
    while (true) {
        FUZZ_CHECK(at < line.size());
        const char c = line[at++];
        if (c == '"') return out;
        if (c == '\\') {
            FUZZ_CHECK(at < line.size());
            out.push_back(line[at++]);
        } else {
            out.push_back(c);
        }
    }
}

RegistryValue read_value(const std::string& line) {
    RegistryValue v;
    std::size_t at = 0;
    if (line.rfind("@=", 0) == 0) {
        at = 2;
    } else {
        FUZZ_CHECK(!line.empty() && line[0] == '"');
        at = 1;
        v.name = unquote(line, at);
        FUZZ_CHECK(at < line.size() && line[at] == '=');
        ++at;
    }
    const std::string rest = line.substr(at);
    if (!rest.empty() && rest[0] == '"') {
        std::size_t p = 1;
        const std::string text = unquote(rest, p);
        FUZZ_CHECK(p == rest.size());
        v.type = regtype::kSz;
        v.data = utf8_to_utf16le_bytes(text, true);
        return v;
    }
    std::string hex;
    if (rest.rfind("dword:", 0) == 0) {
        FUZZ_CHECK(rest.size() == 14);
        v.type = regtype::kDword;
        for (int i = 3; i >= 0; --i) {
            const int hi = hex_digit(rest[6 + 2 * i]), lo = hex_digit(rest[7 + 2 * i]);
            FUZZ_CHECK(hi >= 0 && lo >= 0);
            v.data.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
        }
        return v;
    }
    if (rest.rfind("hex:", 0) == 0) {
        v.type = regtype::kBinary;
        hex = rest.substr(4);
    } else {
        FUZZ_CHECK(rest.rfind("hex(", 0) == 0);
        const std::size_t close = rest.find("):");
        FUZZ_CHECK(close != std::string::npos && close > 4);
        v.type = static_cast<std::uint32_t>(std::stoul(rest.substr(4, close - 4), nullptr, 16));
        hex = rest.substr(close + 2);
    }
    for (std::size_t p = 0; p < hex.size(); p += 3) {
        FUZZ_CHECK(p + 2 <= hex.size() && (p + 2 == hex.size() || hex[p + 2] == ','));
        const int hi = hex_digit(hex[p]), lo = hex_digit(hex[p + 1]);
        FUZZ_CHECK(hi >= 0 && lo >= 0);
        v.data.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
    }
    return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    const RegistryRoot root = in.ConsumeBool() ? RegistryRoot::Hkcu : RegistryRoot::Hklm64;
    std::vector<Key> keys;
    const RegistryTree tree = fuzzed_tree(in, in.ConsumeBool() ? "Software\\Brenvo" : "", 0, &keys);
    const std::string text = format_registry_export(tree, root);
    const std::string hive(registry_hive_name(root));

    const std::string header = "Windows Registry Editor Version 5.00\r\n\r\n";
    FUZZ_CHECK(text.rfind(header, 0) == 0);
    FUZZ_CHECK(text.size() >= 4 && text.compare(text.size() - 4, 4, "\r\n\r\n") == 0);

    // Physical lines: CRLF only; a hex line wrapped after ",\" goes on
    // after two blanks and stays within 80 columns.
    std::vector<std::string> lines;
    std::string pending;
    for (std::size_t p = header.size(); p < text.size();) {
        const std::size_t end = text.find("\r\n", p);
        FUZZ_CHECK(end != std::string::npos);
        const std::string physical = text.substr(p, end - p);
        p = end + 2;
        FUZZ_CHECK(physical.find_first_of("\r\n") == std::string::npos);
        std::string line = physical;
        if (!pending.empty()) {
            FUZZ_CHECK(physical.rfind("  ", 0) == 0);
            line = pending + physical.substr(2);
            pending.clear();
        }
        if (line.size() >= 2 && line.compare(line.size() - 2, 2, ",\\") == 0) {
            FUZZ_CHECK(utf8_to_utf16(physical).size() <= 80);
            pending = line.substr(0, line.size() - 1);
            continue;
        }
        lines.push_back(std::move(line));
    }
    FUZZ_CHECK(pending.empty());

    std::size_t k = 0, i = 0;
    while (i < lines.size()) {
        FUZZ_CHECK(k < keys.size());
        const std::string expected_head =
            "[" + hive + (keys[k].path.empty() ? "" : "\\" + keys[k].path) + "]";
        FUZZ_CHECK(lines[i] == expected_head);
        ++i;
        std::size_t v = 0;
        for (; i < lines.size() && !lines[i].empty(); ++i, ++v) {
            FUZZ_CHECK(v < keys[k].values.size());
            FUZZ_CHECK(read_value(lines[i]) == keys[k].values[v]);
        }
        FUZZ_CHECK(v == keys[k].values.size());
        FUZZ_CHECK(i < lines.size());
        ++i;  // the blank line after the key
        ++k;
    }
    FUZZ_CHECK(k == keys.size());
    return 0;
}
