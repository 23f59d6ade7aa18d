#include "backend/update/update.h"

#include <charconv>
#include <limits>
#include <system_error>

#include "base/unicode.h"
#include "core/command.h"
#include "core/endpoints.h"
#include "platform/os_error.h"
#include "platform/private_folder.h"
#include "platform/signature.h"
#include "platform/utf8_path.h"
#include "platform/win_env.h"

namespace brenvo {

namespace {

std::size_t find_ascii_nocase(std::string_view text, std::string_view needle, std::size_t from) {
    if (needle.empty()) return from <= text.size() ? from : std::string_view::npos;
    if (text.size() < needle.size()) return std::string_view::npos;
    for (std::size_t i = from; i + needle.size() <= text.size(); ++i) {
        std::size_t k = 0;
        while (k < needle.size() && ascii_lower(text[i + k]) == ascii_lower(needle[k])) ++k;
        if (k == needle.size()) return i;
    }
    return std::string_view::npos;
}

// Each run of Unicode white space becomes one space; both ends are trimmed.
std::string collapse_spaces(std::string_view line) {
    std::string out;
    bool pending_space = false;
    std::size_t pos = 0;
    while (pos < line.size()) {
        const std::size_t start = pos;
        const char32_t cp = decode_utf8(line, pos);
        if (is_unicode_whitespace(cp)) {
            pending_space = true;
            continue;
        }
        if (pending_space && !out.empty()) out += ' ';
        pending_space = false;
        out.append(line.substr(start, pos - start));
    }
    return out;
}

// The first word of a tag's inside, as the tag pass matches it.
std::string tag_word(std::string_view buffer) {
    std::string t = unicode_lower(trim_view(buffer));
    std::size_t slash = 0;
    while (slash < t.size() && t[slash] == '/') ++slash;
    // White space after the slashes ("</ p>") comes before the first word, not in it.
    std::string_view rest = trim_view(std::string_view(t).substr(slash));
    std::size_t pos = 0;
    while (pos < rest.size()) {
        std::size_t at = pos;
        if (is_unicode_whitespace(decode_utf8(rest, pos))) return std::string(rest.substr(0, at));
    }
    return std::string(rest);
}

bool is_break_tag(const std::string& w) {
    static const char* const kBreaks[] = {"br", "p",  "div", "section", "article", "h1", "h2",
                                          "h3", "h4", "h5",  "h6",      "ul",      "ol", "tr"};
    for (const char* b : kBreaks) {
        if (w == b) return true;
    }
    return false;
}

std::optional<char32_t> decode_entity(std::string_view name) {
    struct Named {
        const char* name;
        char32_t cp;
    };
    static constexpr Named kNamed[] = {
        {"nbsp", U' '},        {"amp", U'&'},         {"quot", U'"'},       {"apos", U'\''},
        {"lt", U'<'},          {"gt", U'>'},          {"mdash", U'\u2014'}, {"ndash", U'\u2013'},
        {"hellip", U'\u2026'}, {"middot", U'\u00B7'},
    };
    for (const auto& n : kNamed) {
        if (name == n.name) return n.cp;
    }
    if (name.size() < 2 || name[0] != '#') return std::nullopt;
    int base = 10;
    std::string_view digits = name.substr(1);
    if (digits[0] == 'x' || digits[0] == 'X') {
        base = 16;
        digits.remove_prefix(1);
    }
    if (digits.empty()) return std::nullopt;
    std::uint32_t value = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
    if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    if ((value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF) return std::nullopt;
    return static_cast<char32_t>(value);
}

// One pass: the next ";" is looked for once and reused by every "&" before
// it, so a text of many ampersands without a semicolon stays linear.
std::string decode_entities(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t semi = 0;  // the first ";" at or after the current position, or npos
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t amp = text.find('&', i);
        if (amp == std::string_view::npos) {
            out.append(text.substr(i));
            break;
        }
        out.append(text.substr(i, amp - i));
        if (semi != std::string_view::npos && semi <= amp) semi = text.find(';', amp + 1);
        if (semi != std::string_view::npos) {
            if (auto cp = decode_entity(text.substr(amp + 1, semi - amp - 1))) {
                append_utf8(out, *cp);
                i = semi + 1;
                continue;
            }
        }
        out += '&';
        i = amp + 1;
    }
    return out;
}

std::string lossy_path_text(const std::filesystem::path& p) {
    return path_to_utf8(p);
}

}  // namespace

// ---- Versions and release notes

std::vector<std::uint64_t> version_parts(std::string_view text) {
    std::string_view t = trim_view(text);
    while (!t.empty() && (t.front() == 'v' || t.front() == 'V')) t.remove_prefix(1);
    std::vector<std::uint64_t> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t dot = t.find('.', start);
        std::string_view field =
            t.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        if (!field.empty() && field.front() == '+') field.remove_prefix(1);
        std::uint64_t value = 0;
        if (!field.empty()) {
            auto [end, ec] = std::from_chars(field.data(), field.data() + field.size(), value, 10);
            if (ec != std::errc() || end != field.data() + field.size()) value = 0;
        }
        parts.push_back(value);
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    return parts;
}

bool version_is_newer(std::string_view offered, std::string_view current) {
    const auto a = version_parts(offered);
    const auto b = version_parts(current);
    const std::size_t n = std::max(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint64_t x = i < a.size() ? a[i] : 0;
        const std::uint64_t y = i < b.size() ? b[i] : 0;
        if (x != y) return x > y;
    }
    return false;
}

// The rule is "delete the first block and search again from the start", so a
// deletion can join the text around it into a new opening. That is done in one
// pass: the kept text grows at the end, and a new opening can only begin in its
// last few characters, where the join is.
std::string remove_tag_blocks(std::string text, std::string_view name) {
    const std::string open = "<" + std::string(name);
    const std::string close = "</" + std::string(name) + ">";
    const std::string_view in = text;
    std::string out;
    std::size_t p = 0;  // the text still to look at is out + in[p..]
    auto char_at = [&](std::size_t at, char* c) {
        if (at < out.size()) {
            *c = out[at];
            return true;
        }
        const std::size_t j = p + (at - out.size());
        if (j >= in.size()) return false;
        *c = in[j];
        return true;
    };
    for (;;) {
        std::optional<std::size_t> joined;  // where an opening across the join begins in `out`
        for (std::size_t i = out.size() >= open.size() ? out.size() - open.size() + 1 : 0;
             i < out.size() && !joined; ++i) {
            std::size_t k = 0;
            char c = 0;
            while (k < open.size() && char_at(i + k, &c) && ascii_lower(c) == ascii_lower(open[k])) ++k;
            if (k == open.size()) joined = i;
        }
        std::size_t open_end = 0;  // in `in`, just after the opening
        if (joined) {
            open_end = p + (*joined + open.size() - out.size());
            out.resize(*joined);
        } else {
            const std::size_t start = find_ascii_nocase(in, open, p);
            if (start == std::string_view::npos) {
                out.append(in.substr(p));
                return out;
            }
            out.append(in.substr(p, start - p));
            open_end = start + open.size();
        }
        // A closing tag cannot begin inside the opening ("<" + letters).
        const std::size_t end = find_ascii_nocase(in, close, open_end);
        if (end == std::string_view::npos) return out;
        p = end + close.size();
    }
}

std::string html_to_text(std::string_view html) {
    std::string text = remove_tag_blocks(remove_tag_blocks(std::string(html), "script"), "style");

    std::string tagged;
    std::string buffer;
    bool in_tag = false;
    for (char c : text) {
        if (!in_tag) {
            if (c == '<') {
                in_tag = true;
            } else {
                tagged += c;
            }
            continue;
        }
        if (c != '>') {
            buffer += c;
            continue;
        }
        const std::string word = tag_word(buffer);
        if (is_break_tag(word)) {
            tagged += '\n';
        } else if (word == "li") {
            // An item opens with its bullet; its closing tag only ends the line.
            const bool closing = trim_view(buffer).substr(0, 1) == "/";
            tagged += closing ? "\n" : "\n\u2022 ";
        }
        buffer.clear();
        in_tag = false;
    }
    if (in_tag) tagged += buffer;

    std::string no_cr;
    no_cr.reserve(tagged.size());
    for (char c : tagged) {
        if (c != '\r') no_cr += c;
    }
    const std::string decoded = decode_entities(no_cr);

    std::vector<std::string> lines;
    std::size_t start = 0;
    for (;;) {
        const std::size_t nl = decoded.find('\n', start);
        std::string line = collapse_spaces(std::string_view(decoded).substr(
            start, nl == std::string::npos ? std::string::npos : nl - start));
        if (!line.empty()) {
            lines.push_back(std::move(line));
        } else if (!lines.empty() && !lines.back().empty()) {
            lines.emplace_back();
        }
        if (nl == std::string::npos) break;
        start = nl + 1;
    }
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) out += '\n';
        out += lines[i];
    }
    return out;
}

// ---- Installer files

std::string safe_version_for_file_name(std::string_view version) {
    std::string out;
    std::size_t pos = 0;
    while (pos < version.size()) {
        const char c = version[pos];
        const std::size_t before = pos;
        decode_utf8(version, pos);
        const bool one_byte = pos == before + 1;
        const bool safe = one_byte && ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                                       (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_');
        out += safe ? c : '_';
    }
    return out;
}

std::filesystem::path installer_path(const std::filesystem::path& temp_dir, std::string_view version) {
    return temp_dir / ("brenvo_update_" + safe_version_for_file_name(version) + ".exe");
}

std::filesystem::path install_script_path(const std::filesystem::path& temp_dir, std::string_view version) {
    return temp_dir / ("brenvo_install_" + safe_version_for_file_name(version) + ".bat");
}

std::string install_script_text(const std::filesystem::path& installer) {
    const std::string i = lossy_path_text(installer);
    const std::string lines[] = {
        "@echo off",
        "timeout /t 2 /nobreak >nul",
        "start \"\" \"" + i + "\"",
        ":wait",
        "timeout /t 1 /nobreak >nul",
        std::string("tasklist | findstr /i \"") + kExecutableName + "\" >nul",
        "if errorlevel 1 goto delete",
        "goto wait",
        ":delete",
        "timeout /t 3 /nobreak >nul",
        "del /f /q \"" + i + "\"",
        "del /f /q \"%~f0\"",
    };
    std::string out;
    bool first = true;
    for (const auto& line : lines) {
        if (!first) out += "        ";
        out += line;
        out += '\n';
        first = false;
    }
    out += "        ";
    return out;
}

ProcessStart install_script_launch(const std::filesystem::path& script) {
    // Every quote character PowerShell accepts for a single-quoted string is
    // doubled, the typographic ones included: a path holding one must not end
    // the string early.
    const std::string quoted = powershell_quote(lossy_path_text(script));
    ProcessStart start;
    start.program = "powershell.exe";
    start.args = {"-WindowStyle", "Hidden", "-Command",
                  "Start-Process -FilePath 'cmd' -ArgumentList '/c \"" + quoted + "\"' -WindowStyle Hidden"};
    return start;
}

std::filesystem::path update_temp_dir() {
    if (auto tmp = windows_env_folder("TMP")) return *tmp;
    if (auto temp = windows_env_folder("TEMP")) return *temp;
    std::error_code ec;
    std::filesystem::path p = std::filesystem::temp_directory_path(ec);
    return ec ? std::filesystem::path(".") : p;
}

std::optional<int> DownloadPercent::next(std::uint64_t downloaded, std::optional<std::uint64_t> length) {
    if (!length || *length == 0) return std::nullopt;
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    const std::uint64_t product = downloaded > kMax / 100 ? kMax : downloaded * 100;
    const int percent = static_cast<int>(std::min<std::uint64_t>(product / *length, 100));
    if (percent == 100 || percent >= last_ + 5) {
        last_ = percent;
        return percent;
    }
    return std::nullopt;
}

DownloadOutcome download_and_install_update(const DownloadJob& job, const DownloadProgressSink& progress) {
    progress(0, "正在连接...");

    HttpClientOptions options;
    options.timeout = job.timeout;
    options.redirect_hosts = endpoints::redirect_hosts();
    HttpClientResult created = http_service().create_client(options);
    if (!created.client) return {"创建下载请求失败：" + created.error, created.detail};
    HttpSendResult sent = created.client->send(build_api_request("GET", job.address));
    if (!sent.response) return {"下载请求失败：" + sent.error, sent.detail};
    HttpResponse& response = *sent.response;
    const int status = response.status();
    if (status < 200 || status > 299) {
        return {"下载失败（" + http_status_words(status) + "）", http_status_detail(job.address, status)};
    }
    const std::optional<std::uint64_t> length = response.content_length();

    // The temporary folder is shared: the files go into a folder of our own,
    // so no name planted there can redirect what is written or started.
    PrivateFolderResult folder = open_private_folder(job.temp_dir, kUpdateFolderName);
    if (folder.error) return {"创建安装包失败：" + folder.error->text(), {}};
    const std::filesystem::path installer = installer_path(folder.folder.path(), job.version);
    PrivateFileResult file = folder.folder.create_file(path_to_utf8(installer.filename()));
    if (file.error) return {"创建安装包失败：" + file.error->text(), {}};
    DownloadOutcome failure;
    {
        std::string chunk(65536, '\0');
        std::uint64_t downloaded = 0;
        DownloadPercent percent;
        for (;;) {
            HttpRead r = response.read(chunk.data(), chunk.size());
            if (!r.ok()) {
                failure = {"读取下载数据失败：" + r.error, r.detail};
                break;
            }
            if (r.bytes == 0) break;
            if (auto e = file.file.write(chunk.data(), r.bytes)) {
                failure = {"保存安装包失败：" + e->text(), {}};
                break;
            }
            downloaded += r.bytes;
            if (auto p = percent.next(downloaded, length)) {
                progress(*p, "正在下载... " + std::to_string(*p) + "%");
            }
        }
    }
    const std::optional<OsError> closed = file.file.close();
    if (!failure.error.empty()) return failure;
    if (closed) return {"保存安装包失败：" + closed->text(), {}};
    std::error_code ec;
    if (!std::filesystem::is_regular_file(installer, ec)) return {"安装包保存失败", {}};
    progress(100, "下载完成，准备安装...");

    const SignatureCheck signature = signature_verifier().verify(installer);
    if (!signature.trusted) return {"安装包签名校验失败：" + signature.error, {}};

    const std::filesystem::path script = install_script_path(folder.folder.path(), job.version);
    PrivateFileResult script_file = folder.folder.create_file(path_to_utf8(script.filename()));
    std::optional<OsError> script_error = script_file.error;
    if (!script_error) {
        const std::string text = install_script_text(installer);
        script_error = script_file.file.write(text.data(), text.size());
        const std::optional<OsError> script_closed = script_file.file.close();
        if (!script_error) script_error = script_closed;
    }
    if (script_error) return {"创建安装脚本失败：" + script_error->text(), {}};

    if (auto start_error = start_process_detached(install_script_launch(script))) {
        return {"启动安装脚本失败：" + start_error->text(), {}};
    }
    return {};
}

}  // namespace brenvo
