// The junk and drive-C rows a worker makes with its list, and how they reach
// the window: a clean of some rows as a removal of exactly those rows, with
// the rows that stay as a fresh push would make them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backend/clean/cdrive.h"
#include "backend/clean/junk.h"
#include "backend/clean/location_scan.h"
#include "backend/pages/clean_pages.h"
#include "backend/pages/page_setters.h"
#include "core/text_util.h"
#include "fakes/backend_fixture.h"
#include "platform/known_folders.h"
#include "support.h"
#include "window/main_window.h"

namespace brenvo {
namespace {

class LocationRowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        folders.set(KnownFolder::LocalAppData, tmp / "Local");
        set_known_folders_for_testing(&folders);
    }
    void TearDown() override { set_known_folders_for_testing(nullptr); }

    // Rows named 0 .. n-1; their paths do not exist, so a clean moves nothing
    // and every target still leaves the list.
    static std::vector<JunkItem> items(int n) {
        std::vector<JunkItem> out;
        for (int i = 0; i < n; ++i)
            out.push_back({"位置 " + std::to_string(i), "/none/j" + std::to_string(i), 4096u + i, 1});
        return out;
    }
    // The window's rows as a push from nothing makes them for the state now.
    static std::vector<ui::rows::CleanResultItem> fresh_rows(const std::vector<JunkItem>& list,
                                                             const KeySelection& selection) {
        return make_location_rows(std::make_shared<std::vector<JunkItem>>(list), selection).rows;
    }

    test::TempDir tmp;
    KnownFolderTable folders;
    test::BackendHarness h;
};

struct Tool {
    const char* name;
    Shared<std::vector<JunkItem>> AppState::*list;
    KeySelection AppState::*selection;
    const std::vector<ui::rows::CleanResultItem>& (ui::MainWindow::*rows)() const;
    ui::ModelId model;
    void (*toggle)(const Backend&, int, bool);
    void (*clean)(const Backend&);
};
const Tool kTools[] = {
    {"junk", &AppState::junk_items, &AppState::junk_selection, &ui::MainWindow::get_junk_rows,
     ui::ModelId::junk_rows, on_toggle_junk_item, on_clean_junk},
    {"drive C", &AppState::cdrive_items, &AppState::cdrive_selection, &ui::MainWindow::get_cdrive_rows,
     ui::ModelId::cdrive_rows, on_toggle_cdrive_item, on_clean_cdrive},
};

TEST_F(LocationRowsTest, ACleanOfSomeRowsReachesTheWindowAsTheirRemoval) {
    struct Case {
        std::vector<int> ticked;
        std::vector<std::string> left;  // categories left, in order
    } cases[] = {
        {{1}, {"位置 0", "位置 2", "位置 3", "位置 4", "位置 5", "位置 6"}},
        {{0, 2, 3}, {"位置 1", "位置 4", "位置 5", "位置 6"}},
        {{6}, {"位置 0", "位置 1", "位置 2", "位置 3", "位置 4", "位置 5"}},
    };
    for (const Tool& tool : kTools) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(tool.name) + ", ticked " + ::testing::PrintToString(c.ticked));
            {
                auto s = h.state();
                (*s).*tool.list = items(7);
                ((*s).*tool.selection).clear();
            }
            h.refresh();
            for (int row : c.ticked) tool.toggle(h.backend, row, true);
            std::vector<std::vector<std::size_t>> removals;
            int sets = 0;
            const auto observer = h.window->add_model_observer([](ui::ModelId) {}, {},
                                                               [&](ui::ModelId id, const ui::RowReplace& r) {
                                                                   if (id != tool.model) return;
                                                                   if (r.gone)
                                                                       removals.push_back(*r.gone);
                                                                   else
                                                                       ++sets;
                                                               });
            tool.clean(h.backend);
            h.settle();
            h.window->remove_observer(observer);

            auto s = h.state();
            std::vector<std::string> left;
            for (const JunkItem& i : (*s).*tool.list) left.push_back(i.category);
            EXPECT_EQ(left, c.left);
            std::vector<std::size_t> gone(c.ticked.begin(), c.ticked.end());
            EXPECT_EQ(removals, std::vector<std::vector<std::size_t>>{gone});
            EXPECT_EQ(sets, 0);
            // Tones follow the new indexes; texts and ticks are those of a fresh push.
            const auto& rows = ((*h.window).*tool.rows)();
            for (std::size_t i = 0; i < rows.size(); ++i)
                EXPECT_EQ(rows[i].tone, static_cast<int>(i % 3)) << i;
            EXPECT_EQ(rows, fresh_rows(((*s).*tool.list).get(), (*s).*tool.selection));
        }
    }
}

// Ticks made while a clean runs: the junk tool empties its ticks at the
// clean's end, the drive-C tool keeps those of rows that stayed, and the
// window shows each as its state has it.
TEST_F(LocationRowsTest, TicksMadeDuringACleanShowAsTheStateKeepsThem) {
    for (const Tool& tool : kTools) {
        SCOPED_TRACE(tool.name);
        {
            auto s = h.state();
            (*s).*tool.list = items(6);
            ((*s).*tool.selection).clear();
        }
        h.refresh();
        tool.toggle(h.backend, 1, true);
        tool.clean(h.backend);
        tool.toggle(h.backend, 4, true);  // the clean's worker has not run yet
        h.settle();
        auto s = h.state();
        ASSERT_EQ(((*s).*tool.list).size(), 5u);
        const bool kept = tool.model == ui::ModelId::cdrive_rows;
        EXPECT_EQ(((*s).*tool.selection).count("/none/j4"), kept ? 1u : 0u);
        const auto& rows = ((*h.window).*tool.rows)();
        ASSERT_EQ(rows.size(), 5u);
        for (std::size_t i = 0; i < rows.size(); ++i)
            EXPECT_EQ(rows[i].selected, kept && i == 3) << "row " << i << " (" << rows[i].name << ")";
        EXPECT_EQ(rows, fresh_rows(((*s).*tool.list).get(), (*s).*tool.selection));
    }
}

// A worker's rows reach the window only with the list they were made from:
// rows of a list the state no longer holds are dropped, and the state's own
// list is pushed as it is.
TEST_F(LocationRowsTest, RowsMadeForAnotherListAreDropped) {
    auto made = make_location_rows(std::make_shared<std::vector<JunkItem>>(items(3)), KeySelection{});
    {
        auto s = h.state();
        s->junk_items = items(5);  // replaced meanwhile (another result won)
        give_location_rows(*h.window, *s, CleanupTool::Junk, std::move(made));
    }
    EXPECT_TRUE(h.window->get_junk_rows().empty());
    h.refresh();
    auto s = h.state();
    EXPECT_EQ(h.window->get_junk_rows(), fresh_rows(s->junk_items.get(), s->junk_selection));
    EXPECT_EQ(h.window->get_junk_rows().size(), 5u);
}

// A scan's worker hands the list with its rows: the state takes that list
// (no copy of the items), and the window its rows.
TEST_F(LocationRowsTest, AScanResultGivesTheListItsWorkerMadeWithItsRows) {
    JunkScanOutcome found;
    found.items = items(4);
    prepare_location_rows(found);
    ASSERT_TRUE(found.rows);
    const std::shared_ptr<const std::vector<JunkItem>> list = found.rows->list;
    {
        auto s = h.state();
        s->scan_request_id = 7;
        s->scan_running = true;
        s->running_tasks = 1;
        apply_junk_scan_result(*s, *h.window, 7, found);
    }
    auto s = h.state();
    EXPECT_TRUE(s->junk_items.is(list));
    EXPECT_EQ(s->status_text, "垃圾扫描完成，发现 4 个位置，共 " + format_size(4096u * 4 + 6));
    EXPECT_EQ(h.window->get_junk_rows(), fresh_rows(*list, s->junk_selection));
}

// A list the window's thread makes rows for (the large files after a
// deletion; a location list whose worker's rows were dropped): where it is
// the shown list less some rows, the window removes those rows.
TEST_F(LocationRowsTest, AShownListLessSomeRowsIsPushedAsTheirRemoval) {
    auto file = [](int i) {
        return LargeFileItem{"f" + std::to_string(i), "/big/f" + std::to_string(i), 1u << 27};
    };
    struct Case {
        const char* what;
        std::vector<int> next;
        std::vector<std::size_t> gone;  // empty: a plain set
    } cases[] = {
        {"two rows left", {0, 2, 4, 5}, {1, 3}},
        {"the first and the last", {1, 2, 3, 4}, {0, 5}},
        {"a row that was not there", {0, 1, 2, 3, 9}, {}},
        {"the same rows in another order", {1, 0, 2, 3, 4, 5}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto s = h.state();
        std::vector<LargeFileItem> first;
        for (int i = 0; i < 6; ++i) first.push_back(file(i));
        s->large_files = first;
        push_large_file_list(*h.window, *s);
        std::vector<std::vector<std::size_t>> removals;
        int sets = 0;
        const auto observer = h.window->add_model_observer([](ui::ModelId) {}, {},
                                                           [&](ui::ModelId id, const ui::RowReplace& r) {
                                                               if (id != ui::ModelId::large_file_rows) return;
                                                               if (r.gone)
                                                                   removals.push_back(*r.gone);
                                                               else
                                                                   ++sets;
                                                           });
        std::vector<LargeFileItem> next;
        for (int i : c.next) next.push_back(file(i));
        s->large_files = next;
        push_large_file_list(*h.window, *s);
        h.window->remove_observer(observer);
        if (c.gone.empty()) {
            EXPECT_TRUE(removals.empty());
            EXPECT_EQ(sets, 1);
        } else {
            EXPECT_EQ(removals, std::vector<std::vector<std::size_t>>{c.gone});
            EXPECT_EQ(sets, 0);
        }
        std::vector<std::string> names;
        for (const auto& r : h.window->get_large_file_rows()) names.push_back(r.name);
        std::vector<std::string> expected;
        for (int i : c.next) expected.push_back("f" + std::to_string(i));
        EXPECT_EQ(names, expected);
        s->large_files.clear();
        push_large_file_list(*h.window, *s);
    }
}

}  // namespace
}  // namespace brenvo
