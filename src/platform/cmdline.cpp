#include "platform/cmdline.h"

namespace brenvo {
namespace {

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

bool needs_quotes(std::string_view arg) {
    if (arg.empty()) return true;
    for (char c : arg)
        if (c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '"') return true;
    return false;
}

// Argument rules, starting at `i`; appends every argument found.
void split_arguments(std::string_view s, std::size_t i, std::vector<std::string>& out) {
    const std::size_t n = s.size();
    while (true) {
        while (i < n && is_blank(s[i])) ++i;
        if (i >= n) return;
        std::string arg;
        bool in_quotes = false;
        while (i < n) {
            char c = s[i];
            if (!in_quotes && is_blank(c)) break;
            if (c == '\\') {
                std::size_t count = 0;
                while (i < n && s[i] == '\\') {
                    ++count;
                    ++i;
                }
                if (i < n && s[i] == '"') {
                    arg.append(count / 2, '\\');
                    if (count % 2 == 1) {
                        arg.push_back('"');
                        ++i;
                    }
                    // An even count leaves the quote to toggle the run below.
                } else {
                    arg.append(count, '\\');
                }
                continue;
            }
            if (c == '"') {
                if (in_quotes && i + 1 < n && s[i + 1] == '"') {
                    arg.push_back('"');
                    i += 2;
                    continue;
                }
                in_quotes = !in_quotes;
                ++i;
                continue;
            }
            arg.push_back(c);
            ++i;
        }
        out.push_back(std::move(arg));
    }
}

}  // namespace

std::string quote_windows_argument(std::string_view arg) {
    if (!needs_quotes(arg)) return std::string(arg);
    std::string out = "\"";
    std::size_t i = 0;
    while (i < arg.size()) {
        std::size_t backslashes = 0;
        while (i < arg.size() && arg[i] == '\\') {
            ++backslashes;
            ++i;
        }
        if (i == arg.size()) {
            // They precede the closing quote.
            out.append(backslashes * 2, '\\');
            break;
        }
        if (arg[i] == '"') {
            out.append(backslashes * 2 + 1, '\\');
            out.push_back('"');
        } else {
            out.append(backslashes, '\\');
            out.push_back(arg[i]);
        }
        ++i;
    }
    out.push_back('"');
    return out;
}

std::string build_windows_command_line(std::string_view program, const std::vector<std::string>& args) {
    std::string out;
    bool quote = program.empty() || program.find_first_of(" \t") != std::string_view::npos;
    if (quote) out.push_back('"');
    out.append(program);
    if (quote) out.push_back('"');
    for (const auto& a : args) {
        out.push_back(' ');
        out += quote_windows_argument(a);
    }
    return out;
}

std::vector<std::string> split_windows_command_line(std::string_view s) {
    std::vector<std::string> out;
    std::size_t i = 0;
    const std::size_t n = s.size();
    std::size_t first = 0;
    while (first < n && is_blank(s[first])) ++first;
    if (first == n) return out;
    // The program name: no escapes. A leading quote runs to the next quote,
    // which ends the name even when no blank follows.
    std::string program;
    if (s[0] == '"') {
        for (i = 1; i < n && s[i] != '"'; ++i) program.push_back(s[i]);
        if (i < n) ++i;
    } else {
        for (i = 0; i < n && !is_blank(s[i]); ++i) program.push_back(s[i]);
    }
    out.push_back(std::move(program));
    split_arguments(s, i, out);
    return out;
}

std::vector<std::string> split_windows_arguments(std::string_view text) {
    std::vector<std::string> out;
    split_arguments(text, 0, out);
    return out;
}

}  // namespace brenvo
