#include "platform/linux/registry_import.h"

#include <cerrno>
#include <optional>

#include "base/unicode.h"
#include "platform/code_page.h"
#include "platform/os_error.h"

namespace brenvo {
namespace {

using Op = RegImportOperation;

// Text in the system's ANSI code page; nullopt when it is not valid there.
std::optional<std::string> ansi_to_utf8(std::string_view bytes) {
    return code_page_to_utf8(bytes, kDefaultAnsiCodePage);
}

// The file's text as UTF-8 after its byte-order mark.
std::optional<std::string> file_text(std::string_view bytes) {
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
        static_cast<unsigned char>(bytes[1]) == 0xFE) {
        if (bytes.size() % 2) return std::nullopt;
        return utf16le_bytes_to_utf8(reinterpret_cast<const std::uint8_t*>(bytes.data()) + 2,
                                     bytes.size() - 2);
    }
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
    if (is_valid_utf8(bytes)) return std::string(bytes);
    return ansi_to_utf8(bytes);
}

std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

std::string_view trim_blanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

bool parse_key_name(std::string_view text, RegistryRoot machine_view, RegistryRoot* root, std::string* path) {
    const std::size_t cut = text.find('\\');
    const std::string hive = name_fold_key(text.substr(0, cut));
    *path = cut == std::string_view::npos ? std::string() : std::string(text.substr(cut + 1));
    if (hive == "HKEY_LOCAL_MACHINE" || hive == "HKLM") {
        MachineKey key = machine_key(machine_view, *path);
        *root = key.view;
        *path = std::move(key.path);
    } else if (hive == "HKEY_CURRENT_USER" || hive == "HKCU") {
        *root = RegistryRoot::Hkcu;
    } else {
        return false;
    }
    return true;
}

// A quoted text from `s` (at its opening quote), with \\ and \" undone; the
// rest of `s` after the closing quote is left in `s`.
std::optional<std::string> quoted(std::string_view& s) {
    if (s.empty() || s.front() != '"') return std::nullopt;
    std::string out;
    for (std::size_t i = 1; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '\\' && i + 1 < s.size() && (s[i + 1] == '\\' || s[i + 1] == '"')) {
            out.push_back(s[++i]);
        } else if (c == '"') {
            s.remove_prefix(i + 1);
            return out;
        } else {
            out.push_back(c);
        }
    }
    return std::nullopt;
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "xx,xx,..." (blanks allowed around the commas; nothing for no bytes).
std::optional<std::vector<std::uint8_t>> hex_bytes(std::string_view s) {
    std::vector<std::uint8_t> out;
    s = trim_blanks(s);
    if (s.empty()) return out;
    while (true) {
        s = trim_blanks(s);
        std::size_t n = 0;
        int value = 0;
        while (n < s.size() && hex_digit(s[n]) >= 0) value = value * 16 + hex_digit(s[n++]);
        if (n == 0 || n > 2) return std::nullopt;
        out.push_back(static_cast<std::uint8_t>(value));
        s = trim_blanks(s.substr(n));
        if (s.empty()) return out;
        if (s.front() != ',') return std::nullopt;
        s.remove_prefix(1);
    }
}

// REGEDIT4 keeps the text types' data in the ANSI code page; the store, as
// Windows, keeps UTF-16LE.
std::optional<std::vector<std::uint8_t>> widened_ansi(const std::vector<std::uint8_t>& data) {
    const std::string bytes(data.begin(), data.end());
    std::optional<std::string> text =
        is_valid_utf8(bytes) ? std::optional<std::string>(bytes) : ansi_to_utf8(bytes);
    if (!text) return std::nullopt;
    return utf8_to_utf16le_bytes(*text, false);
}

struct ValueData {
    bool remove = false;
    std::uint32_t type = 0;
    std::vector<std::uint8_t> data;
};

std::optional<ValueData> value_data(std::string_view s, bool regedit4, std::string* why) {
    s = trim_blanks(s);
    ValueData v;
    if (s == "-") {
        v.remove = true;
        return v;
    }
    if (!s.empty() && s.front() == '"') {
        std::optional<std::string> text = quoted(s);
        if (!text || !trim_blanks(s).empty()) {
            *why = "文本值的引号不成对";
            return std::nullopt;
        }
        v.type = regtype::kSz;
        v.data = reg_sz_data(*text);
        return v;
    }
    const std::string lowered = ascii_lowered(s.substr(0, 6));
    if (lowered == "dword:") {
        std::string_view digits = trim_blanks(s.substr(6));
        if (digits.empty() || digits.size() > 8) {
            *why = "dword 值应为 1 到 8 位十六进制数";
            return std::nullopt;
        }
        std::uint32_t n = 0;
        for (char c : digits) {
            if (hex_digit(c) < 0) {
                *why = "dword 值应为 1 到 8 位十六进制数";
                return std::nullopt;
            }
            n = n * 16 + static_cast<std::uint32_t>(hex_digit(c));
        }
        v.type = regtype::kDword;
        v.data = reg_dword_data(n);
        return v;
    }
    if (ascii_lowered(s.substr(0, 3)) == "hex") {
        std::string_view rest = s.substr(3);
        v.type = regtype::kBinary;
        if (!rest.empty() && rest.front() == '(') {
            const std::size_t close = rest.find(')');
            if (close == std::string_view::npos || close == 1 || close > 9) {
                *why = "hex() 中的类型无效";
                return std::nullopt;
            }
            std::uint32_t type = 0;
            for (char c : rest.substr(1, close - 1)) {
                if (hex_digit(c) < 0) {
                    *why = "hex() 中的类型无效";
                    return std::nullopt;
                }
                type = type * 16 + static_cast<std::uint32_t>(hex_digit(c));
            }
            v.type = type;
            rest.remove_prefix(close + 1);
        }
        if (rest.empty() || rest.front() != ':') {
            *why = "十六进制值缺少冒号";
            return std::nullopt;
        }
        std::optional<std::vector<std::uint8_t>> bytes = hex_bytes(rest.substr(1));
        if (!bytes) {
            *why = "十六进制数据无效";
            return std::nullopt;
        }
        v.data = std::move(*bytes);
        if (regedit4 &&
            (v.type == regtype::kSz || v.type == regtype::kExpandSz || v.type == regtype::kMultiSz)) {
            std::optional<std::vector<std::uint8_t>> wide = widened_ansi(v.data);
            if (!wide) {
                *why = "文本数据无法解码";
                return std::nullopt;
            }
            v.data = std::move(*wide);
        }
        return v;
    }
    *why = "无法识别的值类型";
    return std::nullopt;
}

}  // namespace

MachineKey machine_key(RegistryRoot view, std::string_view path) {
    MachineKey out{view, std::string(path), false};
    const std::size_t first = path.find('\\');
    if (first == std::string_view::npos || name_fold_key(path.substr(0, first)) != name_fold_key("Software"))
        return out;
    const std::string_view rest = path.substr(first + 1);
    const std::size_t second = rest.find('\\');
    if (name_fold_key(rest.substr(0, second)) != name_fold_key("WOW6432Node")) return out;
    out.view = RegistryRoot::Hklm32;
    out.path = std::string(path.substr(0, first));
    if (second != std::string_view::npos) out.path += std::string(rest.substr(second));
    out.through_wow_node = true;
    return out;
}

RegImportParse parse_registry_file_bytes(std::string_view bytes, RegistryRoot machine_view) {
    RegImportParse out;
    auto fail = [&](int line, std::string why) {
        out.operations.clear();
        out.error = std::move(why);
        out.error_line = line;
        return out;
    };
    std::optional<std::string> text = file_text(bytes);
    if (!text) return fail(0, "文件的编码无法识别");
    const std::vector<std::string> lines = split_lines(*text);
    std::size_t i = 0;
    while (i < lines.size() && trim_blanks(lines[i]).empty()) ++i;
    if (i == lines.size()) return fail(0, "不是注册表文件");
    const std::string_view header = trim_blanks(lines[i]);
    bool regedit4 = false;
    if (header == "REGEDIT4") {
        regedit4 = true;
    } else if (header != "Windows Registry Editor Version 5.00") {
        return fail(static_cast<int>(i) + 1, "不是注册表文件");
    }
    // The key the value lines belong to; none before the first, and none
    // after a deletion (its values are ignored, as reg.exe ignores them).
    std::optional<std::pair<RegistryRoot, std::string>> key;
    for (++i; i < lines.size(); ++i) {
        const int line_no = static_cast<int>(i) + 1;
        std::string_view line = trim_blanks(lines[i]);
        if (line.empty() || line.front() == ';') continue;
        if (line.front() == '[') {
            if (line.back() != ']') return fail(line_no, "项名缺少右括号");
            std::string_view name = line.substr(1, line.size() - 2);
            const bool remove = !name.empty() && name.front() == '-';
            if (remove) name.remove_prefix(1);
            RegistryRoot root;
            std::string path;
            // An empty path is the section of the root itself, as a whole
            // hive's export begins; values may stand directly under it.
            if (!parse_key_name(name, machine_view, &root, &path))
                return fail(line_no, "无效项名：" + std::string(name));
            if (remove && path.empty()) return fail(line_no, "无法删除根项：" + std::string(name));
            if (remove) {
                out.operations.push_back({Op::Kind::DeleteKey, root, path, {}, 0, {}});
                key.reset();
            } else {
                out.operations.push_back({Op::Kind::CreateKey, root, path, {}, 0, {}});
                key.emplace(root, path);
            }
            continue;
        }
        // A value: joined with the lines that continue it.
        std::string joined(line);
        while (!joined.empty() && joined.back() == '\\' && i + 1 < lines.size()) {
            joined.pop_back();
            joined += trim_blanks(lines[++i]);
        }
        std::string_view rest = joined;
        std::string name;
        if (rest.front() == '@') {
            rest.remove_prefix(1);
        } else {
            std::optional<std::string> n = quoted(rest);
            if (!n) return fail(line_no, "值名的引号不成对");
            name = std::move(*n);
        }
        rest = trim_blanks(rest);
        if (rest.empty() || rest.front() != '=') return fail(line_no, "值名后缺少等号");
        std::string why;
        std::optional<ValueData> v = value_data(rest.substr(1), regedit4, &why);
        if (!v) return fail(line_no, why);
        if (!key) continue;
        if (v->remove)
            out.operations.push_back({Op::Kind::DeleteValue, key->first, key->second, name, 0, {}});
        else
            out.operations.push_back(
                {Op::Kind::SetValue, key->first, key->second, name, v->type, std::move(v->data)});
    }
    return out;
}

RegImportOutcome import_registry_bytes(Registry& store, std::string_view bytes, RegistryRoot machine_view) {
    RegImportParse parsed = parse_registry_file_bytes(bytes, machine_view);
    if (!parsed.error.empty()) {
        std::string message = parsed.error_line > 0
                                  ? "第 " + std::to_string(parsed.error_line) + " 行：" + parsed.error
                                  : parsed.error;
        return {oserr::kInvalidParameter, std::move(message)};
    }
    // One batch: the store is written once, with every operation or with none.
    RegistryBatch batch(store);
    for (const Op& op : parsed.operations) {
        int err = 0;
        bool created = false;
        switch (op.kind) {
            case Op::Kind::CreateKey:
                err = store.create_key(op.root, op.path, &created);
                break;
            case Op::Kind::DeleteKey:
                err = store.delete_tree(op.root, op.path);
                if (err == oserr::kFileNotFound) err = 0;
                break;
            case Op::Kind::SetValue:
                err = store.set_value(op.root, op.path, op.name, op.type, op.data);
                break;
            case Op::Kind::DeleteValue:
                err = store.delete_value(op.root, op.path, op.name);
                if (err == oserr::kFileNotFound) err = 0;
                break;
        }
        if (err != 0) return {err, os_error_text(err)};
    }
    if (const int err = batch.commit()) return {err, os_error_text(err)};
    return {};
}

}  // namespace brenvo
