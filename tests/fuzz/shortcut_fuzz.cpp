// The shortcut reader: a startup shortcut is outside input, written by any
// program the user runs. Whatever the bytes, every text it gives is UTF-8
// and the one target is one of its fields; and a shortcut written with
// fields made from the bytes reads back to those very fields.
#include "backend/startup/shortcut_file.h"
#include "base/unicode.h"
#include "fakes/shell_link_file.h"
#include "fuzz_support.h"
#include "platform/code_page.h"

namespace {

using namespace brenvo;

bool valid(const std::optional<std::string>& text) {
    return !text || is_valid_utf8(*text);
}

// Takes bytes off the front of the input.
struct Taker {
    std::string_view rest;
    std::uint8_t byte() {
        if (rest.empty()) return 0;
        const auto b = static_cast<std::uint8_t>(rest.front());
        rest.remove_prefix(1);
        return b;
    }
    // A text of up to 40 bytes: valid UTF-8 without NUL, or ASCII only
    // (what every code page reads alike).
    std::string text(bool ascii) {
        const std::size_t n = std::min<std::size_t>(byte() % 41, rest.size());
        std::string t = whole_utf8(rest.substr(0, n));
        rest.remove_prefix(n);
        std::string out;
        for (char c : t)
            if (c != '\0' && (!ascii || static_cast<unsigned char>(c) < 0x80)) out += c;
        return out;
    }
    // A name of a path: no separator, not "." or "..", never empty.
    std::string name(bool ascii) {
        std::string t = text(ascii);
        std::erase(t, '\\');
        std::erase(t, '/');
        if (t.empty() || t == "." || t == "..") t = "n" + t;
        return t;
    }
};

void round_trip(std::string_view input) {
    Taker take{input};
    const std::uint8_t which = take.byte();
    test::ShellLinkLayout s;
    ShortcutFields expected;
    if (which & 0x01) {
        std::string target = "C:";
        const int names = 1 + take.byte() % 4;
        for (int i = 0; i < names; ++i) target += "\\" + take.name(false);
        s.id_list_target = target;
        const unsigned versions[] = {0, 3, 7, 8, 9};
        s.id_list_extension_version = versions[take.byte() % 5];
        s.id_list_unicode_primary = s.id_list_extension_version == 0;
        expected.id_list_path = target;
    }
    if (which & 0x02) {
        const std::string base = "C:\\" + take.name(false), suffix = take.text(false);
        s.local_base = test::shell_link_detail::question_marks(base);
        s.common_suffix = test::shell_link_detail::question_marks(suffix);
        if (which & 0x04) {
            s.local_base_unicode = base;
            s.common_suffix_unicode = suffix;
        }
        std::string joined = (which & 0x04) ? base : *s.local_base;
        const std::string tail = (which & 0x04) ? suffix : s.common_suffix;
        if (!tail.empty() && joined.back() != '\\' && tail.front() != '\\') joined += '\\';
        expected.local_path = joined + tail;
        expected.local_path_unicode = (which & 0x04) != 0;
    }
    s.unicode = (which & 0x08) != 0;
    if (which & 0x10) expected.relative_path = s.relative_path = take.text(!s.unicode);
    if (which & 0x20) expected.working_dir = s.working_dir = take.text(!s.unicode);
    if (which & 0x40) expected.arguments = s.arguments = take.text(!s.unicode);
    if (which & 0x80) {
        s.name = take.text(!s.unicode);
        s.padding_block = 8 + take.byte() * 16u;
    }
    if (const std::uint8_t env = take.byte(); env & 1) {
        s.environment_ansi = take.text(true);
        s.environment_unicode = take.text(false);
        if (!s.environment_unicode->empty())
            expected.environment_target = s.environment_unicode;
        else if (!s.environment_ansi->empty())
            expected.environment_target = s.environment_ansi;
    }
    const std::optional<ShortcutFields> got = read_shortcut(test::shell_link_bytes(s), kDefaultAnsiCodePage);
    FUZZ_CHECK(got.has_value());
    FUZZ_CHECK(*got == expected);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes = fuzz::as_text(data, size);
    for (const unsigned code_page : {936u, 1252u, 65001u}) {
        const std::optional<ShortcutFields> f = read_shortcut(bytes, code_page);
        if (!f) continue;
        FUZZ_CHECK(valid(f->local_path) && valid(f->id_list_path) && valid(f->environment_target) &&
                   valid(f->relative_path) && valid(f->working_dir) && valid(f->arguments));
        if (const std::optional<std::string> target = shortcut_target(*f))
            FUZZ_CHECK(target == f->local_path || target == f->id_list_path ||
                       target == f->environment_target);
    }
    round_trip(bytes);
    return 0;
}
