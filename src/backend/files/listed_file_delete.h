#pragma once
// Deleting listed files, the same code for the large-file tool and the duplicate
// finder. The click takes the list and the selection as they are (shared:
// nothing is copied) and starts the run; the worker finds the ticked files in
// that list, moves them into the quarantine and works out the list without
// them. The window's thread then only swaps the new list in; only when the
// list changed meanwhile (another deletion ended, a scan replaced it) does it
// tidy the list it has now itself.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "backend/files/large_files.h"
#include "backend/frame/ticked_list.h"
#include "backend/pages/clean_pages.h"
#include "core/app_state.h"
#include "core/bridge.h"
#include "core/selection.h"

namespace brenvo {

// The ticked files of a list, in list order, and their keys.
template <class Item>
std::vector<std::filesystem::path> ticked_paths(const std::vector<Item>& items, const KeySelection& selection,
                                                bool (*can_tick)(const Item&),
                                                SelectionKeys* keys = nullptr) {
    std::vector<std::filesystem::path> out;
    if (selection.empty()) return out;
    for (const Item& item : items) {
        if (!can_tick(item)) continue;
        std::string key = file_selection_key(item.path);
        if (!selection.count(key)) continue;
        out.push_back(item.path);
        if (keys) keys->insert(std::move(key));
    }
    return out;
}

// One tool's part in a deletion.
template <class Item>
struct ListedFileDelete {
    Shared<std::vector<Item>> AppState::*list;
    KeySelection AppState::*selection;
    std::vector<FileScanRoot> AppState::*roots;
    bool (*can_tick)(const Item&);
    // Worker: the list without the rows of `keys` (and of `single`, the one
    // deleted file, compared component by component), and what follows from
    // that (a duplicate group left with one file goes).
    ListAfterDelete<Item> (*remove)(const std::vector<Item>& from, const SelectionKeys& keys,
                                    const std::optional<std::filesystem::path>& single);
    // UI thread, AppState locked, after the worker's list was taken in: the
    // figures that go with it.
    void (*adopted)(AppState& s, const ListAfterDelete<Item>& after);
    // UI thread, AppState locked: the tool's result step; `tidied` when the
    // list and the selection are the worker's already.
    void (*apply)(AppState& s, ui::MainWindow& w, const UserFileDeleteOutcome& outcome,
                  const std::optional<std::filesystem::path>& single, const SelectionKeys& keys, bool tidied);
    std::string_view nothing_text;  // nothing ticked: the status and INFO line
};

namespace listed_delete_detail {

// What one deletion carries from the click to its result.
template <class Item>
struct Run {
    ListSwap<Item> swap;                          // the list and ticks at the click, and after
    std::optional<std::filesystem::path> single;  // the one file, or the ticked ones
    SelectionKeys keys;                           // keys of the files to move
};

template <class Item>
TickedList<Item> ticked_list(const ListedFileDelete<Item>& d) {
    return {d.list, d.selection, d.can_tick};
}

}  // namespace listed_delete_detail

// UI thread, AppState unlocked. Deletes the ticked files of the tool's list,
// or with `single` that one listed file. Nothing ticked: the status line and
// an INFO line say `nothing_text`, and no worker starts.
template <class Item>
void start_listed_file_delete(const Backend& b, const ListedFileDelete<Item>& d,
                              std::optional<std::filesystem::path> single, std::string_view progress_text) {
    using Run = listed_delete_detail::Run<Item>;
    auto run = std::make_shared<Run>();
    run->single = std::move(single);
    std::vector<FileScanRoot> roots;
    bool nothing = false;
    b.with_window([&](AppState& s, ui::MainWindow& w) {
        if (!run->single && (s.*d.selection).empty()) {
            nothing = true;
            report_nothing_ticked(s, w, d.nothing_text);
            return;
        }
        take_ticked_list(s, listed_delete_detail::ticked_list(d), run->swap);
        roots = s.*d.roots;
    });
    if (nothing || !run->swap.from) return;

    UserFileDeleteJob job;
    job.resolve = [run, d] {
        if (run->single) {
            run->keys.insert(file_selection_key(*run->single));
            return std::vector<std::filesystem::path>{*run->single};
        }
        return ticked_paths<Item>(*run->swap.from, run->swap.selection, d.can_tick, &run->keys);
    };
    job.finish = [b, run, d](const UserFileDeleteOutcome& outcome, bool on_worker) -> LockedWork {
        if (outcome.ok && on_worker) {
            try {
                tidy_ticked_list_on_worker(listed_delete_detail::ticked_list(d), run->swap,
                                           d.remove(*run->swap.from, run->keys, run->single));
            } catch (...) {
                run->swap.after.reset();  // the window's thread tidies instead
            }
        }
        return [b, run, d, outcome](AppState& s, ui::MainWindow& w) mutable {
            const bool tidied =
                outcome.ok && adopt_ticked_list(s, listed_delete_detail::ticked_list(d), run->swap);
            if (tidied && d.adopted) d.adopted(s, *run->swap.after);
            d.apply(s, w, outcome, run->single, run->keys, tidied);
            // The run may hold the last of a large result (the old list and
            // selection, the keys): it goes on a thread of its own.
            release_aside(b, std::move(run));
        };
    };
    job.nothing_text = d.nothing_text;
    start_user_file_delete(b, std::move(roots), progress_text, std::move(job));
}

}  // namespace brenvo
