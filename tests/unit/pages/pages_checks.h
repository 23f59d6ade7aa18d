#pragma once
// What the page-setter tests share: window properties and row fields read by
// their names in the window table, the table's own list of what each setter
// writes, and source values that differ from each other so that a setter
// feeding a property from the wrong field shows.
//
//   PageCheck check(*h.window);                      // records what changes
//   push_network_info(*h.window, *h.state());
//   check.properties({{"net_info_status", "..."}, ...});
//   check.rows("dns_rows", h.window->get_dns_rows(), expected_rows);
//   check.covers({"push_network_info"});
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <fstream>
#include <set>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "core/clean_records.h"
#include "test_paths.h"
#include "window/main_window.h"

namespace brenvo::test {

using Value = ui::PropertyValue;

struct Expected {
    std::string_view name;
    Value value;
};

// ---- Row records field by field, in the window table's field order

using Fields = std::vector<std::pair<std::string_view, Value>>;

inline std::string image_text(const ui::Image& i) {
    return std::to_string(i.width) + "x" + std::to_string(i.height) + ":" +
           std::string(i.rgba.begin(), i.rgba.end());
}

inline Fields fields(const ui::rows::NavItem& r) {
    return {{"icon", r.icon},
            {"title", r.title},
            {"subtitle", r.subtitle},
            {"accent", r.accent},
            {"active", r.active}};
}
inline Fields fields(const ui::rows::StatusCard& r) {
    return {{"title", r.title}, {"caption", r.caption}, {"value", r.value}, {"tone", r.tone}};
}
inline Fields fields(const ui::rows::CleanResultItem& r) {
    return {
        {"icon", r.icon},           {"name", r.name}, {"path", r.path},        {"count_text", r.count_text},
        {"size_text", r.size_text}, {"tone", r.tone}, {"selected", r.selected}};
}
inline Fields fields(const ui::rows::RegistryEntry& r) {
    return {{"icon", r.icon},     {"name", r.name}, {"location", r.location},
            {"reason", r.reason}, {"tone", r.tone}, {"selected", r.selected}};
}
inline Fields fields(const ui::rows::LargeFileEntry& r) {
    return {{"name", r.name}, {"path", r.path}, {"size_text", r.size_text}, {"selected", r.selected}};
}
inline Fields fields(const ui::rows::DuplicateEntry& r) {
    return {{"icon", r.icon},           {"group", r.group}, {"name", r.name}, {"path", r.path},
            {"size_text", r.size_text}, {"tone", r.tone},   {"keep", r.keep}, {"selected", r.selected}};
}
inline Fields fields(const ui::rows::ScopeFolder& r) {
    return {{"name", r.name}, {"path", r.path}};
}
inline Fields fields(const ui::rows::StartupEntry& r) {
    return {{"icon", r.icon},
            {"name", r.name},
            {"source", r.source},
            {"path", r.path},
            {"state_text", r.state_text},
            {"tone", r.tone},
            {"enabled", r.enabled},
            {"can_toggle", r.can_toggle}};
}
inline Fields fields(const ui::rows::SoftwareEntry& r) {
    return {{"icon", image_text(r.icon)}, {"name", r.name},           {"version", r.version},
            {"publisher", r.publisher},   {"size_text", r.size_text}, {"install_date", r.install_date},
            {"location", r.location},     {"icon_name", r.icon_name}, {"tone", r.tone},
            {"selected", r.selected}};
}
inline Fields fields(const ui::rows::DnsResolverRow& r) {
    return {{"name", r.name},
            {"primary", r.primary},
            {"secondary", r.secondary},
            {"status_text", r.status_text},
            {"hint", r.hint},
            {"icon", r.icon},
            {"latency_text", r.latency_text},
            {"state", r.state},
            {"accent", r.accent},
            {"can_apply", r.can_apply},
            {"fastest", r.fastest}};
}
inline Fields fields(const ui::rows::DiagnosisEntry& r) {
    return {{"id", r.id},
            {"name", r.name},
            {"description", r.description},
            {"repair_label", r.repair_label},
            {"repair_id", r.repair_id},
            {"detail", r.detail},
            {"state", r.state},
            {"level", r.level},
            {"can_repair", r.can_repair},
            {"icon", r.icon},
            {"status_text", r.status_text}};
}
inline Fields fields(const ui::rows::LogRow& r) {
    return {{"level", r.level}, {"message", r.message}, {"time", r.time}};
}

// ---- The window table's record of who writes what

// Names of the properties and models whose "written_by" column names `setter`.
inline std::set<std::string> table_writes(std::string_view setter) {
    std::ifstream in(test_paths::window_tsv);
    EXPECT_TRUE(in) << test_paths::window_tsv;
    std::set<std::string> names;
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> cols;
        std::stringstream ss(line);
        for (std::string col; std::getline(ss, col, '\t');) cols.push_back(col);
        if (cols.size() < 5 || (cols[0] != "property" && cols[0] != "model")) continue;
        const std::string& by = cols[4];
        for (std::size_t at = by.find(setter); at != std::string::npos; at = by.find(setter, at + 1)) {
            auto word = [](char c) { return c == '_' || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); };
            const std::size_t end = at + setter.size();
            if ((at == 0 || !word(by[at - 1])) && (end == by.size() || !word(by[end]))) {
                names.insert(cols[1]);
                break;
            }
        }
    }
    return names;
}

// Names of the properties the user edits as well as the backend ("UI:" in
// the written_by column): the backend writes them under backend_sync only.
inline std::set<std::string> user_edited_properties() {
    std::ifstream in(test_paths::window_tsv);
    std::set<std::string> names;
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> cols;
        std::stringstream ss(line);
        for (std::string col; std::getline(ss, col, '\t');) cols.push_back(col);
        if (cols.size() < 5 || cols[0] != "property") continue;
        if (cols[4].find("backend") != std::string::npos && cols[4].find("UI:") != std::string::npos)
            names.insert(cols[1]);
    }
    return names;
}

// ---- Checking one setter call

// Records every property and model that changes while it lives, and checks
// values by their names in the window table.
class PageCheck {
public:
    explicit PageCheck(ui::MainWindow& w) : w_(w) {
        observer_ = w_.add_property_observer([this](ui::PropertyId id) {
            if (id != ui::PropertyId::backend_sync) changed_.insert(std::string(ui::info(id).name));
        });
        model_observer_ = w_.add_model_observer(
            [this](ui::ModelId id) { changed_.insert(std::string(ui::info(id).name)); });
    }
    ~PageCheck() {
        w_.remove_observer(observer_);
        w_.remove_observer(model_observer_);
    }
    PageCheck(const PageCheck&) = delete;
    PageCheck& operator=(const PageCheck&) = delete;

    void properties(std::span<const Expected> expected) {
        for (const Expected& e : expected) {
            checked_.insert(std::string(e.name));
            ui::PropertyId id;
            if (!ui::find_property(e.name, id)) {
                ADD_FAILURE() << "no window property " << e.name;
                continue;
            }
            EXPECT_EQ(w_.get_property(id), e.value) << e.name;
        }
    }
    void properties(std::initializer_list<Expected> expected) {
        properties(std::span<const Expected>(expected.begin(), expected.size()));
    }

    // The model's rows equal the expected ones field by field; the fields
    // compared are the record's fields in the window table.
    template <class Row>
    void rows(std::string_view model, const std::vector<Row>& actual, const std::vector<Row>& expected) {
        checked_.insert(std::string(model));
        ui::ModelId id;
        ASSERT_TRUE(ui::find_model(model, id)) << "no window model " << model;
        const auto& records = ui::record_table();
        auto rec = std::find_if(records.begin(), records.end(),
                                [&](const ui::RecordInfo& r) { return r.name == ui::info(id).record; });
        ASSERT_NE(rec, records.end()) << model;
        std::vector<std::string_view> table_fields;
        for (std::size_t f = 0; f < rec->field_count; ++f) table_fields.push_back(rec->fields[f].name);
        std::vector<std::string_view> test_fields;
        for (const auto& [name, value] : fields(Row{})) test_fields.push_back(name);
        ASSERT_EQ(test_fields, table_fields) << "fields compared for " << rec->name;

        ASSERT_EQ(actual.size(), expected.size()) << model;
        for (std::size_t i = 0; i < actual.size(); ++i) {
            Fields a = fields(actual[i]), e = fields(expected[i]);
            for (std::size_t f = 0; f < a.size(); ++f)
                EXPECT_EQ(a[f].second, e[f].second) << model << "[" << i << "]." << a[f].first;
        }
    }

    // Everything that changed was checked, and so was everything the window
    // table says the setters write.
    void covers(std::initializer_list<std::string_view> setters) {
        for (const std::string& name : changed_)
            EXPECT_TRUE(checked_.count(name)) << name << " was written but not checked";
        for (std::string_view setter : setters)
            for (const std::string& name : table_writes(setter))
                EXPECT_TRUE(checked_.count(name)) << setter << " writes " << name << " (window table)";
    }

private:
    ui::MainWindow& w_;
    ui::MainWindow::ObserverId observer_ = 0, model_observer_ = 0;
    std::set<std::string> changed_, checked_;
};

// ---- Source fields copied to a window property unchanged

// One row of a setter's copy table: the window property and the source
// field it shows (the names differ wherever the backend keeps its own).
template <class Src>
struct Copy {
    std::string_view property;
    std::variant<std::string Src::*, bool Src::*, std::uint8_t Src::*, std::uint32_t Src::*,
                 std::uint64_t Src::*, float Src::*>
        field;
};

// Two-valued sources get codes 1, 2, 3, ...; in pattern p a source holds bit
// p of its code. Over patterns 0 .. patterns_for(n) - 1 every two codes
// differ somewhere, and each code is true once and false once.
inline int patterns_for(int codes) {
    return static_cast<int>(std::bit_width(static_cast<unsigned>(codes) + 1));
}
inline bool code_bit(int code, int pattern) {
    return ((code >> pattern) & 1) != 0;
}

template <class Src>
int bool_count(const std::vector<Copy<Src>>& table) {
    return static_cast<int>(std::count_if(table.begin(), table.end(), [](const Copy<Src>& c) {
        return std::holds_alternative<bool Src::*>(c.field);
    }));
}

// Gives every field of the table a value of its own: a text is the name of
// the property that should show it, numbers count up, two-valued fields
// follow their codes (from `first_code` on) in `pattern`.
template <class Src>
void give_distinct_values(Src& src, const std::vector<Copy<Src>>& table, int pattern, int first_code = 1) {
    int code = first_code, number = 11;
    for (const Copy<Src>& c : table) {
        std::visit(
            [&](auto member) {
                using T = std::remove_reference_t<decltype(src.*member)>;
                if constexpr (std::is_same_v<T, std::string>)
                    src.*member = std::string(c.property);
                else if constexpr (std::is_same_v<T, bool>)
                    src.*member = code_bit(code++, pattern);
                else if constexpr (std::is_same_v<T, float>)
                    src.*member = 0.5f + static_cast<float>(number++);
                else
                    src.*member = static_cast<T>(number++);
            },
            c.field);
    }
}

// What the window should show for each row of the table.
template <class Src>
std::vector<Expected> copied(const Src& src, const std::vector<Copy<Src>>& table) {
    std::vector<Expected> out;
    for (const Copy<Src>& c : table) {
        std::visit(
            [&](auto member) {
                using T = std::remove_cvref_t<decltype(src.*member)>;
                if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, bool> ||
                              std::is_same_v<T, float>)
                    out.push_back({c.property, Value(src.*member)});
                else
                    out.push_back({c.property, Value(static_cast<int>(src.*member))});
            },
            c.field);
    }
    return out;
}

}  // namespace brenvo::test
