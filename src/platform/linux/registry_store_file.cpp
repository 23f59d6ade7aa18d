#include "platform/linux/registry_store_file.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>

#include "base/unicode.h"

namespace brenvo::registry_file {
namespace {

constexpr std::string_view kFormatName = "brenvo-registry";
constexpr std::uint64_t kFormatVersion = 1;
constexpr RegistryRoot kFileRoots[3] = {RegistryRoot::Hkcu, RegistryRoot::Hklm64, RegistryRoot::Hklm32};

// ---- Writing ---------------------------------------------------------

void put_indent(std::string& out, int level) {
    out.append(static_cast<std::size_t>(level), ' ');
}

// A JSON string as the library's own writer puts it: only the quote, the
// backslash and the control characters escaped, the rest as UTF-8.
void put_string(std::string& out, std::string_view text) {
    const std::string repaired = is_valid_utf8(text) ? std::string() : lossy_utf8(text);
    if (!repaired.empty()) text = repaired;
    out += '"';
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    out += buf;
                } else {
                    out += ch;
                }
        }
    }
    out += '"';
}

void put_hex(std::string& out, const std::vector<std::uint8_t>& data) {
    static const char* digits = "0123456789abcdef";
    out += '"';
    for (std::uint8_t b : data) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    out += '"';
}

void put_node(std::string& out, const Node& n, int level) {
    out += "{\n";
    put_indent(out, level + 1);
    out += "\"last_write\": " + std::to_string(n.last_write) + ",\n";
    put_indent(out, level + 1);
    out += "\"values\": ";
    if (n.values.empty()) {
        out += "[]";
    } else {
        out += "[\n";
        for (std::size_t i = 0; i < n.values.size(); ++i) {
            const RegistryValue& v = n.values[i];
            put_indent(out, level + 2);
            out += "{\n";
            put_indent(out, level + 3);
            out += "\"name\": ";
            put_string(out, v.name);
            out += ",\n";
            put_indent(out, level + 3);
            out += "\"type\": " + std::to_string(v.type) + ",\n";
            put_indent(out, level + 3);
            out += "\"data\": ";
            put_hex(out, v.data);
            out += "\n";
            put_indent(out, level + 2);
            out += i + 1 < n.values.size() ? "},\n" : "}\n";
        }
        put_indent(out, level + 1);
        out += "]";
    }
    out += ",\n";
    put_indent(out, level + 1);
    out += "\"subkeys\": ";
    if (n.subkeys.empty()) {
        out += "{}";
    } else {
        out += "{\n";
        for (std::size_t i = 0; i < n.subkeys.size(); ++i) {
            put_indent(out, level + 2);
            put_string(out, n.subkeys[i].name);
            out += ": ";
            put_node(out, n.subkeys[i], level + 2);
            out += i + 1 < n.subkeys.size() ? ",\n" : "\n";
        }
        put_indent(out, level + 1);
        out += "}";
    }
    out += "\n";
    put_indent(out, level);
    out += "}";
}

// ---- Reading ---------------------------------------------------------

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool from_hex(const std::string& s, std::vector<std::uint8_t>* out) {
    if (s.size() % 2) return false;
    out->clear();
    out->reserve(s.size() / 2);
    for (std::size_t i = 0; i < s.size(); i += 2) {
        const int hi = hex_value(s[i]), lo = hex_value(s[i + 1]);
        if (hi < 0 || lo < 0) return false;
        out->push_back(static_cast<std::uint8_t>(hi * 16 + lo));
    }
    return true;
}

using Json = nlohmann::json;

// Builds the keys straight from the parser's events. Each open object or
// array has a frame; a member the format does not name is skipped whole.
class StoreReader : public nlohmann::json_sax<Json> {
public:
    explicit StoreReader(Snapshot* snap) : snap_(snap) {}

    std::string why;  // set when the text is refused

    bool null() override { return scalar(Scalar{}); }
    bool boolean(bool) override { return scalar(Scalar{}); }
    bool number_integer(number_integer_t v) override {
        Scalar s;
        if (v >= 0) s.number = static_cast<std::uint64_t>(v);
        return scalar(s);
    }
    bool number_unsigned(number_unsigned_t v) override {
        Scalar s;
        s.number = v;
        return scalar(s);
    }
    bool number_float(number_float_t, const string_t&) override { return scalar(Scalar{}); }
    bool string(string_t& v) override {
        Scalar s;
        s.text = &v;
        return scalar(s);
    }
    bool binary(binary_t&) override { return scalar(Scalar{}); }

    bool start_object(std::size_t) override {
        if (!deeper()) return false;
        if (frames_.empty()) return push(Kind::Document);
        Frame& top = frames_.back();
        switch (top.kind) {
            case Kind::Skip:
                ++top.skip_depth;
                return true;
            case Kind::Document: {
                const int root = root_of(top.key);
                if (root < 0) return skip_member(top);
                if (top.seen & (1u << (3 + root))) return refuse("视图出现了不止一次");
                top.seen |= 1u << (3 + root);
                Frame f{Kind::Node};
                f.root = root;
                return push(std::move(f));
            }
            case Kind::Node:
                if (top.key == "subkeys") return member(top, 4) && push(Kind::Subkeys);
                if (top.key == "last_write" || top.key == "values") return refuse("项的成员类型不对");
                return skip_member(top);
            case Kind::Subkeys: {
                Frame f{Kind::Node};
                f.node = std::make_unique<Node>();
                f.node->name = lossy_utf8(top.key);
                f.node->key = name_fold_key(f.node->name);
                if (f.node->name.empty() || f.node->name.find('\\') != std::string::npos)
                    return refuse("项名无效");
                return push(std::move(f));
            }
            case Kind::Values:
                return push(Kind::Value);
            case Kind::Value:
                if (top.key == "name" || top.key == "type" || top.key == "data")
                    return refuse("值的成员类型不对");
                return skip_member(top);
        }
        return refuse("结构无效");
    }

    bool end_object() override {
        --depth_;
        if (frames_.back().kind == Kind::Skip) return end_skipped();
        Frame f = std::move(frames_.back());
        frames_.pop_back();
        switch (f.kind) {
            case Kind::Skip:
                break;
            case Kind::Document:
                if (!(f.seen & 1u)) return refuse("不是本程序的注册表存储文件");
                if (!(f.seen & 2u)) return refuse("不是本程序的注册表存储文件");
                if ((f.seen & 0x38u) != 0x38u) return refuse("缺少视图");
                done_ = true;
                return true;
            case Kind::Node: {
                if ((f.seen & 7u) != 7u) return refuse("项缺少成员");
                if (f.root >= 0) {
                    Node& root = snap_->roots[f.root];
                    root.last_write = f.last_write;
                    root.values = std::move(f.values);
                    root.value_keys = std::move(f.value_keys);
                    root.subkeys = std::move(f.subkeys);
                    return true;
                }
                f.node->last_write = f.last_write;
                f.node->values = std::move(f.values);
                f.node->value_keys = std::move(f.value_keys);
                f.node->subkeys = std::move(f.subkeys);
                // The key holding it: the Node frame below its Subkeys frame.
                Frame& owner = frames_[frames_.size() - 2];
                std::vector<Node>& siblings = owner.subkeys;
                auto pos = std::lower_bound(siblings.begin(), siblings.end(), f.node->key,
                                            [](const Node& n, const std::string& k) { return n.key < k; });
                if (pos != siblings.end() && pos->key == f.node->key) return refuse("项名重复");
                siblings.insert(pos, std::move(*f.node));
                return true;
            }
            case Kind::Subkeys:
                return true;
            case Kind::Value: {
                if ((f.seen & 7u) != 7u) return refuse("值缺少成员");
                Frame& owner = frames_[frames_.size() - 2];  // below the Values frame
                const std::string key = name_fold_key(f.value.name);
                if (std::find(owner.value_keys.begin(), owner.value_keys.end(), key) !=
                    owner.value_keys.end())
                    return refuse("值名重复");
                owner.value_keys.push_back(key);
                owner.values.push_back(std::move(f.value));
                return true;
            }
            case Kind::Values:
                break;
        }
        return refuse("结构无效");
    }

    bool start_array(std::size_t) override {
        if (!deeper()) return false;
        if (frames_.empty()) return refuse("不是本程序的注册表存储文件");
        Frame& top = frames_.back();
        switch (top.kind) {
            case Kind::Skip:
                ++top.skip_depth;
                return true;
            case Kind::Node:
                if (top.key == "values") return member(top, 2) && push(Kind::Values);
                if (top.key == "last_write" || top.key == "subkeys") return refuse("项的成员类型不对");
                return skip_member(top);
            case Kind::Document:
                if (root_of(top.key) >= 0) return refuse("视图不是项");
                return skip_member(top);
            case Kind::Value:
                if (top.key == "name" || top.key == "type" || top.key == "data")
                    return refuse("值的成员类型不对");
                return skip_member(top);
            default:
                return refuse("结构无效");
        }
    }

    bool end_array() override {
        --depth_;
        if (frames_.back().kind == Kind::Skip) return end_skipped();
        frames_.pop_back();  // Values
        return true;
    }

    bool key(string_t& k) override {
        frames_.back().key = k;
        return true;
    }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) override {
        if (why.empty()) why = std::string("无法解析：") + e.what();
        return false;
    }

    bool complete() const { return done_ && why.empty(); }

private:
    enum class Kind { Document, Node, Subkeys, Values, Value, Skip };
    struct Frame {
        Kind kind;
        std::string key;             // of the member being read
        unsigned seen = 0;           // members read: see the users
        int root = -1;               // Node: the view it is, or -1 for a subkey
        int skip_depth = 0;          // Skip: containers open inside the skipped member
        std::unique_ptr<Node> node;  // Node of a subkey: its name
        std::uint64_t last_write = 0;
        std::vector<RegistryValue> values;
        std::vector<std::string> value_keys;
        std::vector<Node> subkeys;
        RegistryValue value;  // Value
    };
    struct Scalar {
        std::optional<std::uint64_t> number;  // a whole number that is not negative
        std::string* text = nullptr;
    };

    static int root_of(const std::string& label) {
        for (int i = 0; i < 3; ++i)
            if (label == registry_root_label(kFileRoots[i])) return static_cast<int>(kFileRoots[i]);
        return -1;
    }

    bool refuse(std::string text) {
        if (why.empty()) why = std::move(text);
        return false;
    }
    bool deeper() {
        if (++depth_ > kMaxJsonDepth) return refuse(json_too_deep_text());
        return true;
    }
    bool push(Kind kind) { return push(Frame{kind}); }
    bool push(Frame f) {
        frames_.push_back(std::move(f));
        return true;
    }
    // A member the format names once: `bit` of the frame's `seen`.
    bool member(Frame& f, unsigned bit) {
        if (f.seen & bit) return refuse("成员出现了不止一次");
        f.seen |= bit;
        return true;
    }
    bool skip_member(Frame&) { return push(Frame{Kind::Skip}); }
    bool end_skipped() {
        Frame& top = frames_.back();
        if (top.skip_depth > 0) {
            --top.skip_depth;
            return true;
        }
        frames_.pop_back();
        return true;
    }

    bool scalar(const Scalar& s) {
        if (frames_.empty()) return refuse("不是本程序的注册表存储文件");
        Frame& top = frames_.back();
        switch (top.kind) {
            case Kind::Skip:
                return true;
            case Kind::Document:
                if (top.key == "format") {
                    if (!member(top, 1)) return false;
                    if (!s.text || *s.text != kFormatName) return refuse("不是本程序的注册表存储文件");
                    return true;
                }
                if (top.key == "version") {
                    if (!member(top, 2)) return false;
                    if (s.number != kFormatVersion) return refuse("不是本程序的注册表存储文件");
                    return true;
                }
                if (root_of(top.key) >= 0) return refuse("视图不是项");
                return true;
            case Kind::Node:
                if (top.key == "last_write") {
                    if (!member(top, 1)) return false;
                    if (!s.number) return refuse("最后写入时间无效");
                    top.last_write = *s.number;
                    return true;
                }
                if (top.key == "values" || top.key == "subkeys") return refuse("项的成员类型不对");
                return true;
            case Kind::Value:
                if (top.key == "name") {
                    if (!member(top, 1)) return false;
                    if (!s.text) return refuse("值名无效");
                    top.value.name = lossy_utf8(*s.text);
                    return true;
                }
                if (top.key == "type") {
                    if (!member(top, 2)) return false;
                    if (!s.number || *s.number > 0xFFFFFFFFu) return refuse("值的类型无效");
                    top.value.type = static_cast<std::uint32_t>(*s.number);
                    return true;
                }
                if (top.key == "data") {
                    if (!member(top, 4)) return false;
                    if (!s.text || !from_hex(*s.text, &top.value.data)) return refuse("值的数据无效");
                    return true;
                }
                return true;
            case Kind::Subkeys:
            case Kind::Values:
                return refuse("项不是对象");
        }
        return refuse("结构无效");
    }

    Snapshot* snap_;
    std::vector<Frame> frames_;
    int depth_ = 0;
    bool done_ = false;
};

}  // namespace

std::size_t value_index(const Node& n, std::string_view name) {
    const std::string key = name_fold_key(name);
    const auto it = std::find(n.value_keys.begin(), n.value_keys.end(), key);
    return static_cast<std::size_t>(it - n.value_keys.begin());
}

std::string text_of(const Snapshot& snap) {
    std::string out = "{\n \"format\": ";
    put_string(out, kFormatName);
    out += ",\n \"version\": " + std::to_string(kFormatVersion);
    for (RegistryRoot r : kFileRoots) {
        out += ",\n ";
        put_string(out, registry_root_label(r));
        out += ": ";
        put_node(out, snap.roots[static_cast<int>(r)], 1);
    }
    out += "\n}";
    return out;
}

std::string read(std::string_view text, Snapshot* snap) {
    StoreReader reader(snap);
    const bool parsed = Json::sax_parse(text.begin(), text.end(), &reader);
    if (parsed && reader.complete()) return {};
    if (!reader.why.empty()) return reader.why;
    return "不是本程序的注册表存储文件";
}

}  // namespace brenvo::registry_file
