// The generated port against its table: every row of main_window.tsv must be
// reachable under its own name, with its type and initial value.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "test_paths.h"
#include "window/main_window.h"

namespace brenvo::ui {
namespace {

struct TsvRow {
    std::string kind, name, type, initial;
};

std::vector<TsvRow> read_table() {
    std::ifstream in(test_paths::window_tsv);
    EXPECT_TRUE(in.good()) << test_paths::window_tsv;
    std::vector<TsvRow> rows;
    std::string line;
    std::getline(in, line);  // header
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        std::vector<std::string> cols;
        std::stringstream ss(line);
        std::string col;
        while (std::getline(ss, col, '\t')) cols.push_back(col);
        cols.resize(4);
        rows.push_back({cols[0], cols[1], cols[2], cols[3]});
    }
    return rows;
}

std::vector<TsvRow> of_kind(const std::vector<TsvRow>& all, const std::string& kind) {
    std::vector<TsvRow> out;
    for (const auto& r : all) {
        if (r.kind == kind) out.push_back(r);
    }
    return out;
}

TEST(WindowPortTable, EveryTableRowHasItsItemInOrder) {
    const auto all = read_table();
    const auto props = of_kind(all, "property");
    const auto models = of_kind(all, "model");
    const auto callbacks = of_kind(all, "callback");
    const auto records = of_kind(all, "record");
    ASSERT_FALSE(props.empty());

    ASSERT_EQ(props.size(), property_table().size());
    for (std::size_t i = 0; i < props.size(); ++i) {
        EXPECT_EQ(props[i].name, property_table()[i].name);
        EXPECT_EQ(props[i].type, property_table()[i].type_name);
        EXPECT_EQ(static_cast<std::size_t>(property_table()[i].id), i);
    }
    ASSERT_EQ(models.size(), model_table().size());
    for (std::size_t i = 0; i < models.size(); ++i) {
        EXPECT_EQ(models[i].name, model_table()[i].name);
        EXPECT_EQ(models[i].type, "model<" + std::string(model_table()[i].record) + ">");
    }
    ASSERT_EQ(callbacks.size(), callback_table().size());
    for (std::size_t i = 0; i < callbacks.size(); ++i) {
        EXPECT_EQ(callbacks[i].name, callback_table()[i].name);
        EXPECT_EQ(callbacks[i].type, callback_table()[i].signature);
    }
    ASSERT_EQ(records.size(), record_table().size());
    std::map<std::string, std::vector<std::string>> fields;
    for (const auto& r : of_kind(all, "row")) {
        const auto dot = r.name.find('.');
        fields[r.name.substr(0, dot)].push_back(r.name.substr(dot + 1));
    }
    for (std::size_t i = 0; i < records.size(); ++i) {
        const auto& rec = record_table()[i];
        EXPECT_EQ(records[i].name, rec.name);
        const auto& want = fields[records[i].name];
        ASSERT_EQ(want.size(), rec.field_count) << rec.name;
        for (std::size_t f = 0; f < want.size(); ++f) EXPECT_EQ(want[f], rec.fields[f].name);
    }
}

TEST(WindowPortTable, InitialValuesFollowTheTable) {
    MainWindow mw;
    for (const auto& r : of_kind(read_table(), "property")) {
        PropertyId id;
        ASSERT_TRUE(find_property(r.name, id)) << r.name;
        const PropertyValue v = mw.get_property(id);
        if (r.type == "string") {
            ASSERT_GE(r.initial.size(), 2u);
            EXPECT_EQ(std::get<std::string>(v), r.initial.substr(1, r.initial.size() - 2)) << r.name;
        } else if (r.type == "bool") {
            EXPECT_EQ(std::get<bool>(v), r.initial == "true") << r.name;
        } else if (r.type == "int") {
            EXPECT_EQ(std::get<int>(v), std::stoi(r.initial)) << r.name;
        } else {
            EXPECT_FLOAT_EQ(std::get<float>(v), std::stof(r.initial)) << r.name;
        }
    }
    for (const auto& m : model_table()) EXPECT_EQ(mw.model_size(m.id), 0u) << m.name;
    EXPECT_EQ(mw.get_overview_scan_status(), "准备扫描");
    EXPECT_EQ(mw.get_auto_release_threshold(), 82);
    EXPECT_TRUE(mw.get_software_sort_order());
}

TEST(WindowPort, SetNotifiesOnlyOnChange) {
    MainWindow mw;
    std::vector<PropertyId> seen;
    mw.add_property_observer([&](PropertyId id) { seen.push_back(id); });
    mw.set_current_page(3);
    mw.set_current_page(3);
    mw.set_busy_text("扫描中");
    mw.set_busy_text("扫描中");
    mw.set_memory_load(0.5f);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], PropertyId::current_page);
    EXPECT_EQ(seen[1], PropertyId::busy_text);
    EXPECT_EQ(seen[2], PropertyId::memory_load);
    EXPECT_EQ(mw.get_current_page(), 3);
}

TEST(WindowPort, GenericWriteChecksTheType) {
    MainWindow mw;
    EXPECT_FALSE(mw.set_property(PropertyId::current_page, PropertyValue{std::string("2")}));
    EXPECT_EQ(mw.get_current_page(), 0);
    EXPECT_TRUE(mw.set_property(PropertyId::current_page, PropertyValue{2}));
    EXPECT_EQ(mw.get_current_page(), 2);
}

TEST(WindowPort, ModelReplacementNotifiesOnlyOnChange) {
    MainWindow mw;
    int changes = 0;
    mw.add_model_observer([&](ModelId id) {
        EXPECT_EQ(id, ModelId::nav_items);
        ++changes;
    });
    std::vector<rows::NavItem> nav{{"home", "总览", "", 0, true}, {"clean", "清理", "", 1, false}};
    mw.set_nav_items(nav);
    mw.set_nav_items(nav);
    EXPECT_EQ(changes, 1);
    nav[1].active = true;
    mw.set_nav_items(nav);
    EXPECT_EQ(changes, 2);
    EXPECT_TRUE(mw.get_nav_items()[1].active);
}

TEST(WindowPort, AnEditChangesRowsInPlaceAndTellsEachObserverItsWay) {
    MainWindow mw;
    std::vector<rows::NavItem> nav{
        {"a", "A", "", 0, false}, {"b", "B", "", 1, false}, {"c", "C", "", 2, false}};
    mw.set_nav_items(nav);
    // One observer keeps a copy and follows edits on it; one only hears of a change.
    std::vector<rows::NavItem> copy = mw.get_nav_items();
    std::vector<std::pair<std::size_t, std::size_t>> edits;
    int plain = 0, edit_observer_plain = 0;
    mw.add_model_observer([&](ModelId) { ++edit_observer_plain; },
                          [&](ModelId id, const RowEdit& e) {
                              EXPECT_EQ(id, ModelId::nav_items);
                              edits.emplace_back(e.first, e.count);
                              const auto& change = *static_cast<const RowChange<rows::NavItem>*>(e.change);
                              for (std::size_t i = e.first; i < e.first + e.count; ++i) change(i, copy[i]);
                          });
    mw.add_model_observer([&](ModelId) { ++plain; });
    const RowChange<rows::NavItem> activate = [](std::size_t, rows::NavItem& r) { r.active = true; };
    struct Case {
        std::size_t first, count;
        std::vector<bool> active;  // afterwards
        std::vector<std::pair<std::size_t, std::size_t>> told;
    } cases[] = {
        {1, 1, {false, true, false}, {{1, 1}}},
        {2, 5, {false, true, true}, {{1, 1}, {2, 1}}},  // rows past the end are left out
        {3, 1, {false, true, true}, {{1, 1}, {2, 1}}},  // nothing there: nobody is told
        {0, 0, {false, true, true}, {{1, 1}, {2, 1}}},
    };
    int expected_plain = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.first) + "+" + std::to_string(c.count));
        mw.edit_nav_items(c.first, c.count, activate);
        if (c.first < 3 && c.count > 0) ++expected_plain;
        std::vector<bool> active;
        for (const auto& r : mw.get_nav_items()) active.push_back(r.active);
        EXPECT_EQ(active, c.active);
        EXPECT_EQ(copy, mw.get_nav_items());
        EXPECT_EQ(edits, c.told);
        EXPECT_EQ(plain, expected_plain);
    }
    EXPECT_EQ(edit_observer_plain, 0);
}

TEST(WindowPort, CallbacksReachTheirHandler) {
    MainWindow mw;
    mw.fire_switch_page(1);  // no handler: nothing happens
    EXPECT_FALSE(mw.has_switch_page_handler());
    std::vector<std::string> calls;
    mw.on_switch_page([&](int slot) { calls.push_back("page " + std::to_string(slot)); });
    mw.on_copy_text(
        [&](const std::string& label, const std::string& text) { calls.push_back(label + "=" + text); });
    mw.on_open_software_menu([&](int row, float x, float y) {
        calls.push_back(std::to_string(row) + "@" + std::to_string(static_cast<int>(x)) + "," +
                        std::to_string(static_cast<int>(y)));
    });
    EXPECT_TRUE(mw.has_handler(CallbackId::switch_page));
    mw.fire_switch_page(4);
    mw.fire_copy_text("IPv4", "127.0.0.1");
    mw.fire_open_software_menu(2, 10.f, 20.f);
    EXPECT_EQ(calls, (std::vector<std::string>{"page 4", "IPv4=127.0.0.1", "2@10,20"}));
}

TEST(WindowPort, HandlerMayReplaceItselfWhileRunning) {
    MainWindow mw;
    int first = 0, second = 0;
    mw.on_scan_junk([&] {
        ++first;
        mw.on_scan_junk([&] { ++second; });
    });
    mw.fire_scan_junk();
    mw.fire_scan_junk();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
}

TEST(WindowPort, ObserversMayWriteAndUnsubscribeDuringNotification) {
    MainWindow mw;
    std::vector<std::string> log;
    MainWindow::ObserverId second = 0;
    mw.add_property_observer([&](PropertyId id) {
        log.push_back(std::string("a:") + std::string(info(id).name));
        if (id == PropertyId::dark_mode) {
            mw.remove_observer(second);
            mw.set_busy(true);  // nested write notifies at once
        }
    });
    second = mw.add_property_observer([&](PropertyId id) { log.push_back("b"); });
    mw.set_dark_mode(true);
    EXPECT_EQ(log, (std::vector<std::string>{"a:dark_mode", "a:busy"}));
    mw.set_busy(false);
    EXPECT_EQ(log.back(), "a:busy");
    EXPECT_EQ(log.size(), 3u);
}

}  // namespace
}  // namespace brenvo::ui
