#include "core/command.h"

#include <charconv>

#include "base/unicode.h"
#include "platform/process.h"
#include "platform/shell.h"

namespace brenvo {
namespace {

std::string utf16_to_utf8(std::string_view s, bool big_endian) {
    std::string out;
    std::size_t units = s.size() / 2;
    auto unit = [&](std::size_t k) -> char16_t {
        auto a = static_cast<unsigned char>(s[2 * k]), b = static_cast<unsigned char>(s[2 * k + 1]);
        return static_cast<char16_t>(big_endian ? (a << 8) | b : (b << 8) | a);
    };
    for (std::size_t k = 0; k < units; ++k) {
        char16_t u = unit(k);
        if (u >= 0xD800 && u <= 0xDBFF && k + 1 < units) {
            char16_t next = unit(k + 1);
            if (next >= 0xDC00 && next <= 0xDFFF) {
                append_utf8(out, 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (next - 0xDC00));
                ++k;
                continue;
            }
        }
        append_utf8(out, u >= 0xD800 && u <= 0xDFFF ? kReplacementChar : static_cast<char32_t>(u));
    }
    return out;
}

CommandResult run(const CommandSpec& command, bool checked) {
    ProcessStart start;
    start.program = command.program;
    start.args = command.arguments;
    auto outcome = run_process(start);
    if (auto* err = std::get_if<OsError>(&outcome)) return CommandError{err->text(), err->code};
    const auto& r = std::get<ProcessResult>(outcome);
    std::string text = command_output_text(r.stdout_bytes, r.stderr_bytes);
    if (checked && r.exit_code != 0) return command_failure_error(text, r.exit_code);
    return text;
}

// The quote characters PowerShell closes a single-quoted string on.
constexpr std::string_view kPowershellQuotes[] = {"'", "\u2018", "\u2019", "\u201A", "\u201B"};

}  // namespace

CommandSpec run_powershell(std::string_view script) {
    std::string wrapped = "$OutputEncoding = [Console]::OutputEncoding = [System.Text.Encoding]::UTF8; & {\n";
    wrapped.append(script);
    wrapped += "\n}";
    return CommandSpec{"powershell.exe", {"-NoProfile", "-ExecutionPolicy", "Bypass", "-Command", wrapped}};
}

CommandResult run_process_capture(const CommandSpec& command) {
    return run(command, false);
}

CommandResult run_command_checked(const CommandSpec& command) {
    return run(command, true);
}

std::string command_output_text(std::string_view stdout_bytes, std::string_view stderr_bytes) {
    std::string text;
    if (!stdout_bytes.empty()) text += decode_process_output(stdout_bytes);
    if (!stderr_bytes.empty()) {
        if (!text.empty()) text.push_back('\n');
        text += decode_process_output(stderr_bytes);
    }
    return trim(text);
}

std::string decode_process_output(std::string_view bytes) {
    auto at = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
    if (bytes.size() >= 2 && at(0) == 0xFF && at(1) == 0xFE) return utf16_to_utf8(bytes.substr(2), false);
    if (bytes.size() >= 2 && at(0) == 0xFE && at(1) == 0xFF) return utf16_to_utf8(bytes.substr(2), true);
    if (is_valid_utf8(bytes)) return std::string(bytes);
    if (bytes.size() >= 2 && bytes.size() % 2 == 0) {
        std::size_t zeros = 0;
        for (std::size_t k = 1; k < bytes.size(); k += 2)
            if (at(k) == 0) ++zeros;
        if (zeros > bytes.size() / 4) return utf16_to_utf8(bytes, false);
    }
    return lossy_utf8(bytes);
}

CommandError command_failure_error(std::string_view text, std::uint32_t exit_code) {
    if (!text.empty()) return CommandError{std::string(text), 0};
    char buf[16];
    auto res = std::to_chars(buf, buf + sizeof buf, static_cast<std::int32_t>(exit_code));
    return CommandError{"命令执行失败，退出码 " + std::string(buf, res.ptr), 0};
}

std::string powershell_quote(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        bool matched = false;
        for (std::string_view q : kPowershellQuotes) {
            if (text.substr(i, q.size()) == q) {
                out.append(q);
                out.append(q);
                i += q.size();
                matched = true;
                break;
            }
        }
        if (!matched) out.push_back(text[i++]);
    }
    return out;
}

std::optional<int> relaunch_elevated(const std::string& file, const std::string& parameters,
                                     const std::optional<std::string>& directory) {
    ShellExecuteResult r = shell().execute("runas", file, parameters, directory.value_or(""), kSwShowNormal);
    if (r.ok()) return std::nullopt;
    if (r.last_error != 0) return static_cast<int>(r.last_error);
    return static_cast<int>(r.value);
}

}  // namespace brenvo
