#pragma once
// What every Registry implementation does alike, as two parameterised
// suites. A test program includes this header in exactly one of its files and
// instantiates the suites with its own implementations:
//   INSTANTIATE_TEST_SUITE_P(Store, RegistryBehaviour, ::testing::Values(RegistryTarget{...}));
//   INSTANTIATE_TEST_SUITE_P(Store, RegistryViews, ::testing::Values(RegistryTarget{...}));
// The cases work only below the target's scratch key, which they create
// before each case and delete with everything below it after.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/unicode.h"
#include "platform/os_error.h"
#include "platform/registry.h"

namespace brenvo {

inline void PrintTo(const RegistryValue& v, std::ostream* os) {
    *os << "{\"" << v.name << "\", type " << v.type << ", " << v.data.size() << " bytes:";
    for (std::size_t i = 0; i < v.data.size() && i < 16; ++i) *os << ' ' << static_cast<int>(v.data[i]);
    *os << (v.data.size() > 16 ? " ...}" : "}");
}

}  // namespace brenvo

namespace brenvo::test {

class RegistryHarness {
public:
    virtual ~RegistryHarness() = default;
    virtual Registry& store() = 0;
    // Returns once a change made from now on gets a later last-write time
    // than any change made before the call.
    virtual void let_time_pass() = 0;
};

// How a registry orders what it enumerates.
enum class RegistryOrder {
    Windows,  // subkeys by their upper-case form, values in creation order
    Wine,     // subkeys by their lower-case form ("_" before the letters), values by name the same way
};

struct RegistryTarget {
    std::string label;  // names the instantiation
    RegistryRoot root;  // the view RegistryBehaviour writes in (RegistryViews uses all three)
    std::string scratch;
    std::function<std::unique_ptr<RegistryHarness>()> make;
    RegistryOrder order = RegistryOrder::Windows;
};

inline std::string registry_target_name(const ::testing::TestParamInfo<RegistryTarget>& info) {
    return info.param.label;
}

// GoogleTest would print the parameter's bytes, pointers among them, into the
// test lists, so the listed names (and CTest's case names with them) would
// change from one run to the next.
inline void PrintTo(const RegistryTarget& target, std::ostream* out) {
    *out << target.label;
}

class RegistryCase : public ::testing::TestWithParam<RegistryTarget> {
protected:
    void open_scratch(RegistryRoot root) {
        harness_ = GetParam().make();
        ASSERT_TRUE(harness_);
        Registry& s = harness_->store();
        s.delete_tree(root, GetParam().scratch);  // a run that died before its clean-up
        bool created = false;
        ASSERT_EQ(s.create_key(root, GetParam().scratch, &created), 0);
        ASSERT_TRUE(created);
        opened_.push_back(root);
    }
    void TearDown() override {
        for (RegistryRoot root : opened_)
            EXPECT_EQ(store().delete_tree(root, GetParam().scratch), 0) << registry_root_label(root);
    }

    Registry& store() { return harness_->store(); }
    std::string at(std::string_view rel) const {
        return rel.empty() ? GetParam().scratch : GetParam().scratch + "\\" + std::string(rel);
    }
    RegistryKey create(RegistryRoot root, std::string_view rel) {
        auto r = create_registry_key(store(), root, at(rel));
        EXPECT_EQ(r.error, 0) << rel;
        return r.value;
    }
    std::vector<std::string> subkeys(RegistryRoot root, std::string_view rel) {
        std::vector<std::string> out;
        for (std::uint32_t i = 0;; ++i) {
            auto r = store().enum_subkey(root, at(rel), i);
            if (r.error == regerr::kNoMoreItems) break;
            EXPECT_EQ(r.error, 0);
            if (!r.ok()) break;
            out.push_back(r.value);
        }
        return out;
    }
    std::vector<RegistryValue> values(const RegistryKey& k) {
        std::vector<RegistryValue> out;
        for (std::uint32_t i = 0;; ++i) {
            auto r = k.enum_value(i);
            if (r.error == regerr::kNoMoreItems) break;
            EXPECT_EQ(r.error, 0);
            if (!r.ok()) break;
            out.push_back(r.value);
        }
        return out;
    }

    std::unique_ptr<RegistryHarness> harness_;
    std::vector<RegistryRoot> opened_;
};

class RegistryBehaviour : public RegistryCase {
protected:
    void SetUp() override { open_scratch(root()); }
    RegistryRoot root() const { return GetParam().root; }
    RegistryKey create(std::string_view rel) { return RegistryCase::create(root(), rel); }
    std::vector<std::string> subkeys(std::string_view rel) { return RegistryCase::subkeys(root(), rel); }
};

class RegistryViews : public RegistryCase {
protected:
    void SetUp() override {
        for (RegistryRoot r : {RegistryRoot::Hkcu, RegistryRoot::Hklm64, RegistryRoot::Hklm32}) {
            open_scratch(r);
            if (HasFatalFailure()) return;
        }
    }
};

TEST_P(RegistryBehaviour, EveryValueTypeKeepsItsBytes) {
    std::vector<std::uint8_t> all_bytes, long_data;
    for (int i = 0; i < 256; ++i) all_bytes.push_back(static_cast<std::uint8_t>(i));
    for (int i = 0; i < 5000; ++i) long_data.push_back(static_cast<std::uint8_t>(i * 7));
    // Created in name order, which is also the order a registry that sorts
    // its values gives them back in.
    const std::vector<RegistryValue> cases = {
        {"", regtype::kSz, reg_sz_data("默认值")},
        {"big endian", regtype::kDwordBigEndian, {0x12, 0x34, 0x56, 0x78}},
        {"binary", regtype::kBinary, all_bytes},
        {"dword", regtype::kDword, reg_dword_data(0xDEADBEEF)},
        {"empty binary", regtype::kBinary, {}},
        {"empty text", regtype::kSz, reg_sz_data("")},
        {"expand", regtype::kExpandSz, reg_sz_data("%SystemRoot%\\system32")},
        // String data that breaks the string rules is still kept as given:
        // a NUL inside, no terminating NUL, an odd length.
        {"inner nul", regtype::kExpandSz, {0x41, 0x00, 0x00, 0x00, 0x42, 0x00, 0x00, 0x00}},
        {"long", regtype::kBinary, long_data},
        {"multi", regtype::kMultiSz, reg_multi_sz_data({"一", "", "two"})},
        {"no nul", regtype::kSz, {0x41, 0x00}},
        {"none", regtype::kNone, {}},
        {"odd", regtype::kSz, {0x41}},
        {"own type", 0x4242, {0x01, 0x02, 0x03}},
        {"qword", regtype::kQword, reg_qword_data(0x0123456789ABCDEFULL)},
        {"short dword", regtype::kDword, {0x01, 0x02}},
        {"text", regtype::kSz, reg_sz_data("C:\\Program Files\\应用 📁")},
    };
    RegistryKey k = create("Types");
    for (const auto& v : cases) ASSERT_EQ(k.set_value(v.name, v.type, v.data), 0) << v.name;

    for (const auto& v : cases) {
        SCOPED_TRACE(v.name);
        auto got = k.query_value(v.name);
        ASSERT_TRUE(got.ok()) << got.error;
        EXPECT_EQ(got.value.type, v.type);
        EXPECT_EQ(got.value.data, v.data);
    }
    EXPECT_EQ(values(k), cases);
    auto tree = store().read_tree(root(), at("Types"));
    ASSERT_TRUE(tree.ok());
    EXPECT_EQ(tree.value.values, cases);
    EXPECT_EQ(k.info().value.value_count, cases.size());

    // A value set again keeps its place and takes the new type and bytes.
    ASSERT_EQ(k.set_value("TEXT", regtype::kDword, reg_dword_data(1)), 0);
    auto again = k.enum_value(static_cast<std::uint32_t>(cases.size() - 1));
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(again.value, (RegistryValue{"text", regtype::kDword, reg_dword_data(1)}));
}

TEST_P(RegistryBehaviour, NamesIgnoreCaseKeepSpellingAndSplitOnBackslashOnly) {
    RegistryKey k = create("MyApp\\Ärger\\ПРОГРАММА");
    EXPECT_EQ(store().check_key(root(), at("myapp\\äRGER\\программа"), RegistryAccess::Read), 0);
    // Creating with another spelling opens the existing key.
    bool created = true;
    EXPECT_EQ(store().create_key(root(), at("MYAPP"), &created), 0);
    EXPECT_FALSE(created);
    EXPECT_EQ(subkeys(""), std::vector<std::string>{"MyApp"});

    // A forward slash is part of a name, never a separator.
    create("a/b");
    EXPECT_EQ(store().check_key(root(), at("a"), RegistryAccess::Read), oserr::kFileNotFound);
    EXPECT_EQ(store().check_key(root(), at("a/b\\"), RegistryAccess::Read), 0);
    EXPECT_EQ(store().check_key(root(), at("\\MyApp"), RegistryAccess::Read), oserr::kInvalidParameter);

    // Value names: one value whatever the case; its first spelling stays.
    ASSERT_EQ(k.set_string("DisplayName", "one"), 0);
    ASSERT_EQ(k.set_dword("DISPLAYNAME", 7), 0);
    EXPECT_EQ(k.info().value.value_count, 1u);
    auto v = k.enum_value(0);
    ASSERT_TRUE(v.ok());
    EXPECT_EQ(v.value.name, "DisplayName");
    EXPECT_EQ(v.value.type, regtype::kDword);
    EXPECT_EQ(v.value.data, reg_dword_data(7));
    EXPECT_TRUE(k.query_value("displayname").ok());

    // A tree read through any spelling gives the stored one.
    auto tree = store().read_tree(root(), at("MYAPP\\ärger"));
    ASSERT_TRUE(tree.ok());
    EXPECT_EQ(tree.value.name, "Ärger");
    EXPECT_EQ(tree.value.path, at("MyApp\\Ärger"));
    ASSERT_EQ(tree.value.subkeys.size(), 1u);
    EXPECT_EQ(tree.value.subkeys[0].path, at("MyApp\\Ärger\\ПРОГРАММА"));
}

TEST_P(RegistryBehaviour, SubkeysEnumerateInCaseInsensitiveOrderValuesInCreationOrder) {
    const bool windows = GetParam().order == RegistryOrder::Windows;
    for (const char* name : {"b", "_x", "C", "A", "ä", "Z"}) create(std::string("K\\") + name);
    // Windows orders by the upper-case form: "_" (0x5F) sorts after the letters.
    EXPECT_EQ(subkeys("K"), windows ? (std::vector<std::string>{"A", "b", "C", "Z", "_x", "ä"})
                                    : (std::vector<std::string>{"_x", "A", "b", "C", "Z", "ä"}));

    RegistryKey k = create("V");
    for (const char* name : {"zeta", "", "Alpha"}) ASSERT_EQ(k.set_string(name, name), 0);
    std::vector<std::string> names;
    for (const auto& v : values(k)) names.push_back(v.name);
    EXPECT_EQ(names, windows ? (std::vector<std::string>{"zeta", "", "Alpha"})
                             : (std::vector<std::string>{"", "Alpha", "zeta"}));
    EXPECT_EQ(k.enum_value(3).error, regerr::kNoMoreItems);
    EXPECT_EQ(k.enum_subkey(0).error, regerr::kNoMoreItems);
}

TEST_P(RegistryBehaviour, LastWriteMovesOnEveryChangeOfTheKey) {
    RegistryKey parent = create("P");
    auto at_time = [&](const RegistryKey& k) { return k.info().value.last_write; };
    harness_->let_time_pass();
    RegistryKey child = create("P\\C");
    const std::uint64_t t1 = at_time(parent);
    EXPECT_GT(t1, 0u);
    EXPECT_GE(at_time(child), t1);  // a new subkey counts as a write of its parent

    struct Change {
        const char* what;
        std::function<int()> apply;
    };
    const std::vector<Change> changes = {
        {"value set", [&] { return child.set_string("v", "x"); }},
        {"value changed", [&] { return child.set_string("v", "y"); }},
        {"value deleted", [&] { return child.delete_value("v"); }},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.what);
        const std::uint64_t before = at_time(child);
        harness_->let_time_pass();
        ASSERT_EQ(c.apply(), 0);
        EXPECT_GT(at_time(child), before);
        EXPECT_EQ(at_time(parent), t1);  // a subkey's values are not its parent's
    }
    harness_->let_time_pass();
    ASSERT_EQ(store().delete_key(root(), at("P\\C")), 0);
    EXPECT_GT(at_time(parent), t1);
}

TEST_P(RegistryBehaviour, MissingThingsAndHandleRights) {
    RegistryKey k = create("App");
    EXPECT_EQ(open_registry_key(store(), root(), at("Nope")).error, oserr::kFileNotFound);
    EXPECT_EQ(k.query_value("nope").error, oserr::kFileNotFound);
    EXPECT_EQ(k.delete_value("nope"), oserr::kFileNotFound);
    EXPECT_EQ(store().delete_tree(root(), at("Nope")), oserr::kFileNotFound);
    EXPECT_EQ(store().delete_key(root(), at("Nope")), oserr::kFileNotFound);
    EXPECT_EQ(store().query_info(root(), at("Nope")).error, oserr::kFileNotFound);
    EXPECT_EQ(store().read_tree(root(), at("Nope")).error, oserr::kFileNotFound);
    EXPECT_EQ(k.enum_subkey(0).error, regerr::kNoMoreItems);
    EXPECT_EQ(store().set_value(root(), at("Nope"), "v", regtype::kSz, {}), oserr::kFileNotFound);

    auto ro = open_registry_key(store(), root(), at("App"));
    ASSERT_TRUE(ro.ok());
    EXPECT_EQ(ro.value.set_string("v", "x"), oserr::kAccessDenied);
    EXPECT_EQ(ro.value.create_subkey("Sub").error, oserr::kAccessDenied);
    EXPECT_EQ(ro.value.delete_tree("Sub"), oserr::kAccessDenied);
    EXPECT_EQ(RegistryKey().query_value("v").error, oserr::kInvalidHandle);

    // A key deleted behind an open handle reads as missing.
    ASSERT_EQ(k.set_string("v", "x"), 0);
    ASSERT_EQ(store().delete_tree(root(), at("App")), 0);
    EXPECT_EQ(ro.value.query_value("v").error, oserr::kFileNotFound);
}

TEST_P(RegistryBehaviour, DeleteKeyRefusesSubkeysDeleteTreeTakesEverything) {
    RegistryKey u = create("Uninstall");
    RegistryKey deep = create("Uninstall\\{A1}\\Deep\\Deeper");
    ASSERT_EQ(deep.set_string("v", "x"), 0);
    ASSERT_EQ(create("Uninstall\\{A1}").set_dword("d", 1), 0);
    create("Uninstall\\Keep");
    EXPECT_EQ(store().delete_key(root(), at("Uninstall\\{A1}")), oserr::kAccessDenied);
    EXPECT_EQ(store().check_key(root(), at("Uninstall\\{A1}\\Deep\\Deeper"), RegistryAccess::Read), 0);
    EXPECT_EQ(u.delete_tree("{a1}"), 0);
    EXPECT_EQ(subkeys("Uninstall"), std::vector<std::string>{"Keep"});
    EXPECT_EQ(store().check_key(root(), at("Uninstall\\{A1}\\Deep"), RegistryAccess::Read),
              oserr::kFileNotFound);
    EXPECT_EQ(store().delete_key(root(), at("Uninstall\\KEEP")), 0);
    EXPECT_EQ(subkeys("Uninstall"), std::vector<std::string>{});
    EXPECT_EQ(store().delete_key(root(), ""), oserr::kAccessDenied);  // a view's root stays
}

TEST_P(RegistryBehaviour, ExportWritesRegEditText) {
    // Values created in name order, so that registries which sort them and
    // registries which keep creation order export the same text.
    RegistryKey k = create("Test");
    ASSERT_EQ(k.set_string("", "默认"), 0);
    ASSERT_EQ(k.set_value("big", regtype::kQword, reg_qword_data(42)), 0);
    std::vector<std::uint8_t> bin;
    for (int i = 0; i < 30; ++i) bin.push_back(static_cast<std::uint8_t>(i));
    ASSERT_EQ(k.set_value("bin", regtype::kBinary, bin), 0);
    ASSERT_EQ(k.set_dword("count", 42), 0);
    ASSERT_EQ(k.set_value("exp", regtype::kExpandSz, reg_sz_data("%TEMP%")), 0);
    ASSERT_EQ(k.set_value("multi", regtype::kMultiSz, reg_multi_sz_data({"a", "b"})), 0);
    ASSERT_EQ(k.set_value("odd", regtype::kSz, {0x41, 0x00}), 0);  // no terminating NUL: not text
    ASSERT_EQ(k.set_string("path", "C:\\Program Files\\\"x\""), 0);
    ASSERT_EQ(create("Test\\Sub").set_dword("x", 1), 0);

    const std::string hive(registry_hive_name(root()));
    const std::string expected =
        "Windows Registry Editor Version 5.00\r\n"
        "\r\n"
        "[" +
        hive + "\\" + at("Test") +
        "]\r\n"
        "@=\"默认\"\r\n"
        "\"big\"=hex(b):2a,00,00,00,00,00,00,00\r\n"
        "\"bin\"=hex:00,01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,11,12,13,14,15,16,\\\r\n"
        "  17,18,19,1a,1b,1c,1d\r\n"
        "\"count\"=dword:0000002a\r\n"
        "\"exp\"=hex(2):25,00,54,00,45,00,4d,00,50,00,25,00,00,00\r\n"
        "\"multi\"=hex(7):61,00,00,00,62,00,00,00,00,00\r\n"
        "\"odd\"=hex(1):41,00\r\n"
        "\"path\"=\"C:\\\\Program Files\\\\\\\"x\\\"\"\r\n"
        "\r\n"
        "[" +
        hive + "\\" + at("Test\\Sub") +
        "]\r\n"
        "\"x\"=dword:00000001\r\n"
        "\r\n";
    auto text = export_registry_text(store(), root(), at("TEST"));
    ASSERT_TRUE(text.ok());
    EXPECT_EQ(text.value, expected);
}

TEST_P(RegistryViews, AValueWrittenInOneViewIsNotSeenInAnother) {
    create(RegistryRoot::Hkcu, "Vendor").set_string("Where", "user");
    create(RegistryRoot::Hklm64, "Vendor").set_string("Where", "64");
    create(RegistryRoot::Hklm32, "Other").set_string("Where", "32");

    auto read = [&](RegistryRoot root, std::string_view rel) {
        auto v = store().query_value(root, at(rel), "Where");
        return v.ok() ? utf16le_bytes_to_utf8(v.value.data.data(), v.value.data.size() - 2)
                      : std::string("-");
    };
    EXPECT_EQ(read(RegistryRoot::Hkcu, "Vendor"), "user");
    EXPECT_EQ(read(RegistryRoot::Hklm64, "Vendor"), "64");
    EXPECT_EQ(read(RegistryRoot::Hklm32, "Vendor"), "-");
    EXPECT_EQ(read(RegistryRoot::Hklm32, "Other"), "32");
    EXPECT_EQ(read(RegistryRoot::Hklm64, "Other"), "-");
    EXPECT_EQ(store().check_key(RegistryRoot::Hklm32, at("Vendor"), RegistryAccess::Read),
              oserr::kFileNotFound);
    EXPECT_EQ(subkeys(RegistryRoot::Hklm32, ""), std::vector<std::string>{"Other"});
    EXPECT_EQ(subkeys(RegistryRoot::Hklm64, ""), std::vector<std::string>{"Vendor"});

    // Deleting in one view leaves the other alone.
    ASSERT_EQ(store().delete_tree(RegistryRoot::Hklm64, at("Vendor")), 0);
    EXPECT_EQ(read(RegistryRoot::Hkcu, "Vendor"), "user");
    EXPECT_EQ(read(RegistryRoot::Hklm32, "Other"), "32");
}

}  // namespace brenvo::test
