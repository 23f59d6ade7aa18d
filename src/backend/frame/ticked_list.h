#pragma once
// A tool's list with its ticks, as the tools that drop ticked rows share it
// (the large-file tool, the duplicate finder, the junk and drive-C tools): a
// click takes the list and the ticks as they are (shared: nothing is copied),
// a worker works out the list without the rows it handled, and the window's
// thread then only swaps that list in. Only when the list changed meanwhile
// (another run ended, a scan replaced it) does the tool tidy the list it has
// now itself.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "backend/pages/clean_pages.h"
#include "core/app_state.h"
#include "core/bridge.h"
#include "core/selection.h"

namespace brenvo {

// Lets `held` go on a thread of its own: the last hold of a large result
// (a replaced list, its ticks) frees it there, not on the window's thread.
void release_aside(const Backend& b, std::shared_ptr<const void> held);

// Every key of `list` that can be ticked; `count` of them.
template <class Item>
SelectableKeys selectable_keys(std::shared_ptr<const std::vector<Item>> list, std::size_t count,
                               bool (*can_tick)(const Item&)) {
    const std::vector<Item>* items = list.get();
    return SelectableKeys{std::move(list), count,
                          [items, can_tick](const std::function<void(const std::string&)>& each) {
                              for (const Item& item : *items)
                                  if (can_tick(item)) each(file_selection_key(item.path));
                          }};
}

// A list after rows left it, as the worker made it from the click's list.
template <class Item>
struct ListAfterDelete {
    std::vector<Item> items;
    SelectionKeys gone;          // keys of the rows that left it
    std::uint64_t can_tick = 0;  // rows of `items` that can be ticked
    std::uint64_t groups = 0;    // duplicate groups left (lists with groups)
};

// Where one tool keeps its list and ticks.
template <class Item>
struct TickedList {
    Shared<std::vector<Item>> AppState::*list;
    KeySelection AppState::*selection;
    bool (*can_tick)(const Item&);
};

// What one run carries from the click to its result.
template <class Item>
struct ListSwap {
    std::shared_ptr<const std::vector<Item>> from;  // the list at the click
    KeySelection selection;                         // the ticks at the click
    std::optional<ListAfterDelete<Item>> after;     // the click's list without the handled rows
    // `after`'s items, where the worker made them the list the state takes
    // (its rows are made from that list).
    std::shared_ptr<std::vector<Item>> after_items;
    KeySelection selection_after;  // the click's ticks without them
    // What the state held before the worker's list and ticks took their
    // place: released with the run, off the window's thread.
    std::shared_ptr<const std::vector<Item>> replaced_list;
    KeySelection replaced_selection;
};

// UI thread, AppState locked: takes the list and the ticks as they are now.
template <class Item>
void take_ticked_list(const AppState& s, const TickedList<Item>& t, ListSwap<Item>& swap) {
    swap.from = (s.*t.list).share();
    swap.selection = s.*t.selection;
}

// Worker: records `after`, the click's list without some rows, and the
// click's ticks without those rows.
template <class Item>
void tidy_ticked_list_on_worker(const TickedList<Item>& t, ListSwap<Item>& swap,
                                ListAfterDelete<Item> after) {
    swap.after = std::move(after);
    SelectableKeys now;
    if (swap.selection.all_mode()) {
        // Copied once more for the selection's own hold: the list itself
        // moves into the state.
        auto items = std::make_shared<const std::vector<Item>>(swap.after->items);
        now = selectable_keys<Item>(std::move(items), swap.after->can_tick, t.can_tick);
    }
    swap.selection_after = swap.selection.without(swap.after->gone, std::move(now));
}

// UI thread, AppState locked: takes the worker's list in while the state
// still holds the click's, with the ticks as they are now less the rows that
// left; false when the caller must tidy the list the state has now.
template <class Item>
bool adopt_ticked_list(AppState& s, const TickedList<Item>& t, ListSwap<Item>& swap) {
    if (!swap.after || !(s.*t.list).is(swap.from)) return false;
    auto items = swap.after_items ? std::move(swap.after_items)
                                  : std::make_shared<std::vector<Item>>(std::move(swap.after->items));
    swap.replaced_list = (s.*t.list).share();
    (s.*t.list).adopt(items);
    KeySelection& sel = s.*t.selection;
    KeySelection now =
        sel.version() == swap.selection.version()
            ? std::move(swap.selection_after)
            : sel.without(swap.after->gone, selectable_keys<Item>(items, swap.after->can_tick, t.can_tick));
    swap.replaced_selection = std::exchange(sel, std::move(now));
    return true;
}

}  // namespace brenvo
