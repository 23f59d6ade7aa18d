#pragma once
// The ticked rows of a list, by key. Ticking every row is one step however
// long the list is: the selection then stands for every key the list can
// tick but the few unticked since, the list held as it was then. Copies are
// cheap (the keys are shared, and copied only when a copy changes), so a
// worker can be given the selection of a click as it was.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/shared_value.h"

namespace brenvo {

using SelectionKeys = std::set<std::string>;

// Every key a list can tick, taken from the list as it was at one moment.
struct SelectableKeys {
    std::shared_ptr<const void> list;  // keeps that list alive
    std::size_t count = 0;             // the number of keys `each` gives
    std::function<void(const std::function<void(const std::string&)>&)> each;
};

class KeySelection {
public:
    using value_type = std::string;
    using const_iterator = SelectionKeys::const_iterator;
    using iterator = const_iterator;
    using size_type = std::size_t;

    KeySelection() = default;
    KeySelection(SelectionKeys keys);  // NOLINT: implicit on purpose
    KeySelection(std::initializer_list<std::string> keys);
    KeySelection& operator=(SelectionKeys keys);
    KeySelection& operator=(std::initializer_list<std::string> keys);

    // Ticks every key of `all`.
    void select_all(SelectableKeys all);
    void clear();
    // `key` is one the list can tick.
    void insert(const std::string& key);
    void erase(const std::string& key);
    // Whether a key the list can tick is ticked.
    size_type count(const std::string& key) const;
    size_type size() const;
    bool empty() const { return size() == 0; }
    // Whether every key the list could tick was ticked in one step, and the
    // keys unticked since then.
    bool all_mode() const { return all_; }

    // The ticked keys, in order. With every key ticked they are gathered
    // from the list, a walk over it: for tests and workers.
    const SelectionKeys& keys() const;
    const_iterator begin() const { return keys().begin(); }
    const_iterator end() const { return keys().end(); }

    // This selection over `now`, the list after rows left it: without the
    // keys of `gone` (the rows that left). Where every key was ticked, every
    // key of `now` is, but those unticked since.
    KeySelection without(const SelectionKeys& gone, SelectableKeys now) const;
    // The same, keeping the keys `listed` (still in the list) accepts.
    KeySelection retain(const std::function<bool(const std::string&)>& listed, SelectableKeys now) const;

    // Changes with every change of the selection: a result computed from a
    // copy applies while the state's selection still has the copy's version.
    std::uint64_t version() const { return version_; }

    friend bool operator==(const KeySelection& a, const KeySelection& b) { return a.keys() == b.keys(); }

private:
    void changed();

    bool all_ = false;
    // Ticked keys; with all_, the keys of `universe_` unticked since.
    Shared<SelectionKeys> keys_;
    SelectableKeys universe_;
    mutable std::shared_ptr<const SelectionKeys> gathered_;  // keys() with all_
    std::uint64_t version_ = 0;
};

// The rows a window was last given for one list: which window, the list
// they were made from and each row's key. The list is not held: a replaced
// list is let go where its run lets it go (off the window's thread), and one
// that is gone cannot be the list of now.
struct ShownRows {
    const void* window = nullptr;
    std::weak_ptr<const void> list;
    std::shared_ptr<const std::vector<std::string>> keys;

    bool shows(const void* w, const std::shared_ptr<const void>& l) const {
        return window == w && !list.expired() && !list.owner_before(l) && !l.owner_before(list);
    }
};

}  // namespace brenvo
