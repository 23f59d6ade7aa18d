#include "core/selection.h"

#include <atomic>
#include <utility>

namespace brenvo {

namespace {

std::uint64_t next_selection_version() {
    static std::atomic<std::uint64_t> last{0};
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

}  // namespace

KeySelection::KeySelection(SelectionKeys keys) : keys_(std::move(keys)), version_(next_selection_version()) {}
KeySelection::KeySelection(std::initializer_list<std::string> keys)
    : keys_(SelectionKeys(keys)), version_(next_selection_version()) {}

KeySelection& KeySelection::operator=(SelectionKeys keys) {
    all_ = false;
    universe_ = {};
    keys_ = std::move(keys);
    changed();
    return *this;
}

KeySelection& KeySelection::operator=(std::initializer_list<std::string> keys) {
    return *this = SelectionKeys(keys);
}

void KeySelection::changed() {
    gathered_.reset();
    version_ = next_selection_version();
}

void KeySelection::select_all(SelectableKeys all) {
    all_ = true;
    universe_ = std::move(all);
    keys_.clear();
    changed();
}

void KeySelection::clear() {
    all_ = false;
    universe_ = {};
    keys_.clear();
    changed();
}

namespace {

// `keys` lists the ticked keys, or with every key ticked the unticked ones.
bool set_ticked(Shared<SelectionKeys>& keys, bool every, const std::string& key, bool ticked) {
    const bool listed = ticked != every;
    if ((keys.count(key) != 0) == listed) return false;
    keys.edit([&](SelectionKeys& k) {
        if (listed)
            k.insert(key);
        else
            k.erase(key);
    });
    return true;
}

}  // namespace

void KeySelection::insert(const std::string& key) {
    if (set_ticked(keys_, all_, key, true)) changed();
}

void KeySelection::erase(const std::string& key) {
    if (set_ticked(keys_, all_, key, false)) changed();
}

KeySelection::size_type KeySelection::count(const std::string& key) const {
    const bool listed = keys_.count(key) != 0;
    return all_ ? !listed : listed;
}

KeySelection::size_type KeySelection::size() const {
    if (!all_) return keys_.size();
    return universe_.count > keys_.size() ? universe_.count - keys_.size() : 0;
}

KeySelection KeySelection::without(const SelectionKeys& gone, SelectableKeys now) const {
    return retain([&](const std::string& key) { return gone.count(key) == 0; }, std::move(now));
}

KeySelection KeySelection::retain(const std::function<bool(const std::string&)>& keep,
                                  SelectableKeys now) const {
    SelectionKeys kept;
    for (const std::string& key : keys_)
        if (keep(key)) kept.insert(kept.end(), key);
    KeySelection out(std::move(kept));
    if (all_) {
        out.all_ = true;
        out.universe_ = std::move(now);
    }
    return out;
}

const SelectionKeys& KeySelection::keys() const {
    if (!all_) return keys_.get();
    if (!gathered_) {
        auto out = std::make_shared<SelectionKeys>();
        if (universe_.each)
            universe_.each([&](const std::string& key) {
                if (keys_.count(key) == 0) out->insert(key);
            });
        gathered_ = std::move(out);
    }
    return *gathered_;
}

}  // namespace brenvo
