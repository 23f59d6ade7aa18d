// The store's keys: each change made alone or collected in its thread's
// batch, and each read of a key, on the store's copy in memory.
#include <algorithm>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "base/unicode.h"
#include "platform/clock.h"
#include "platform/linux/registry_store.h"
#include "platform/linux/registry_store_file.h"
#include "platform/os_error.h"

namespace brenvo {

struct RegistryStore::Change {
    enum class Kind { CreateKey, DeleteKey, DeleteTree, SetValue, DeleteValue };
    Kind kind = Kind::CreateKey;
    RegistryRoot root = RegistryRoot::Hkcu;
    std::vector<std::string> names;  // as given, UTF-8
    std::vector<std::string> keys;   // their fold keys
    std::string value_name;
    std::uint32_t type = 0;
    std::vector<std::uint8_t> data;
    std::uint64_t when = 0;  // the last-write time the change gives
};

RegistryStore::Batch::Batch() = default;
RegistryStore::Batch::~Batch() = default;
RegistryStore::Batch::Batch(Batch&&) noexcept = default;
RegistryStore::Batch& RegistryStore::Batch::operator=(Batch&&) noexcept = default;

namespace registry_file {

int parse_path(std::string_view path, std::vector<std::string>* names) {
    names->clear();
    if (path.empty()) return 0;
    if (path.back() == '\\') path.remove_suffix(1);
    std::size_t start = 0;
    while (true) {
        const std::size_t end = path.find('\\', start);
        std::string_view part =
            path.substr(start, end == std::string_view::npos ? path.size() - start : end - start);
        if (part.empty()) return oserr::kInvalidParameter;
        names->push_back(lossy_utf8(part));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return 0;
}

std::vector<std::string> fold_all(const std::vector<std::string>& names) {
    std::vector<std::string> out;
    out.reserve(names.size());
    for (const auto& n : names) out.push_back(name_fold_key(n));
    return out;
}

}  // namespace registry_file

namespace {

using registry_file::fold_all;
using registry_file::kMaxKeyDepth;
using registry_file::Node;
using registry_file::parse_path;
using registry_file::value_index;

int root_index(RegistryRoot r) {
    return static_cast<int>(r);
}

std::uint64_t now_filetime() {
    return filetime_from_time_point(system_clock().now());
}

std::vector<Node>::iterator lower(std::vector<Node>& v, const std::string& key) {
    return std::lower_bound(v.begin(), v.end(), key,
                            [](const Node& n, const std::string& k) { return n.key < k; });
}

Node* child(Node& parent, const std::string& key) {
    auto it = lower(parent.subkeys, key);
    return (it != parent.subkeys.end() && it->key == key) ? &*it : nullptr;
}

Node* find_node(Node& root, const std::vector<std::string>& keys) {
    Node* n = &root;
    for (const auto& k : keys) {
        n = child(*n, k);
        if (!n) return nullptr;
    }
    return n;
}

RegistryTree tree_of(const Node& n, const std::string& path) {
    RegistryTree t;
    t.path = path;
    t.name = n.name;
    t.last_write = n.last_write;
    t.values = n.values;
    t.subkeys.reserve(n.subkeys.size());
    for (const auto& s : n.subkeys)
        t.subkeys.push_back(tree_of(s, path.empty() ? s.name : path + "\\" + s.name));
    return t;
}

bool is_deletion(RegistryStore::Change::Kind k) {
    using Kind = RegistryStore::Change::Kind;
    return k == Kind::DeleteKey || k == Kind::DeleteTree || k == Kind::DeleteValue;
}

}  // namespace

int RegistryStore::apply(Snapshot& to, const Change& c, bool* changed) const {
    using Kind = Change::Kind;
    *changed = false;
    Node& root = to.roots[root_index(c.root)];
    switch (c.kind) {
        case Kind::CreateKey: {
            if (!may_change(c.root)) return oserr::kAccessDenied;
            if (c.keys.size() > kMaxKeyDepth) return oserr::kInvalidParameter;
            Node* n = &root;
            for (std::size_t i = 0; i < c.keys.size(); ++i) {
                auto it = lower(n->subkeys, c.keys[i]);
                if (it == n->subkeys.end() || it->key != c.keys[i]) {
                    Node fresh;
                    fresh.name = c.names[i];
                    fresh.key = c.keys[i];
                    fresh.last_write = c.when;
                    n->last_write = c.when;
                    it = n->subkeys.insert(it, std::move(fresh));
                    *changed = true;
                }
                n = &*it;
            }
            return 0;
        }
        case Kind::DeleteKey:
        case Kind::DeleteTree: {
            if (c.keys.empty() && c.kind == Kind::DeleteKey)
                return oserr::kAccessDenied;  // a view's root stays
            Node* n = find_node(root, c.keys);
            if (!n) return oserr::kFileNotFound;
            if (!may_change(c.root)) return oserr::kAccessDenied;
            if (c.kind == Kind::DeleteKey && !n->subkeys.empty()) return oserr::kAccessDenied;
            if (c.keys.empty()) {
                n->subkeys.clear();
                n->values.clear();
                n->value_keys.clear();
                n->last_write = c.when;
            } else {
                Node* parent = find_node(root, std::vector<std::string>(c.keys.begin(), c.keys.end() - 1));
                parent->subkeys.erase(lower(parent->subkeys, c.keys.back()));
                parent->last_write = c.when;
            }
            *changed = true;
            return 0;
        }
        case Kind::SetValue: {
            Node* n = find_node(root, c.keys);
            if (!n) return oserr::kFileNotFound;
            if (!may_change(c.root)) return oserr::kAccessDenied;
            const std::size_t i = value_index(*n, c.value_name);
            if (i == n->values.size()) {
                n->values.push_back(RegistryValue{lossy_utf8(c.value_name), c.type, c.data});
                n->value_keys.push_back(name_fold_key(c.value_name));
            } else {
                n->values[i].type = c.type;  // the name keeps the spelling it was created with
                n->values[i].data = c.data;
            }
            n->last_write = c.when;
            *changed = true;
            return 0;
        }
        case Kind::DeleteValue: {
            Node* n = find_node(root, c.keys);
            if (!n) return oserr::kFileNotFound;
            const std::size_t i = value_index(*n, c.value_name);
            if (i == n->values.size()) return oserr::kFileNotFound;
            if (!may_change(c.root)) return oserr::kAccessDenied;
            n->values.erase(n->values.begin() + static_cast<std::ptrdiff_t>(i));
            n->value_keys.erase(n->value_keys.begin() + static_cast<std::ptrdiff_t>(i));
            n->last_write = c.when;
            *changed = true;
            return 0;
        }
    }
    return oserr::kInvalidParameter;
}

std::vector<RegistryStore::Batch>::iterator RegistryStore::own_batch() {
    const std::thread::id me = std::this_thread::get_id();
    return std::find_if(batches_.begin(), batches_.end(), [&](const Batch& b) { return b.owner == me; });
}

// Each change: parse the path, take a pending fault, then either collect it
// in this thread's batch or lock, load, make it and write the file. A failed
// write drops the cached copy, so the change that could not be stored is not
// seen afterwards either.
int RegistryStore::change(Change c, std::string_view path, bool* made) {
    if (made) *made = false;
    if (int err = parse_path(path, &c.names)) return err;
    c.keys = fold_all(c.names);
    std::lock_guard guard(mu_);
    if (int err = take_operation_fault(c.root, c.keys)) return err;
    c.when = now_filetime();
    bool changed = false;
    if (auto batch = own_batch(); batch != batches_.end()) {
        if (!batch->pending) {
            // The batch starts from the store as it is now.
            if (int err = begin(false)) return err;
            batch->pending = std::make_unique<Snapshot>(*cache_);
            end();
        }
        if (int err = apply(*batch->pending, c, &changed)) return err;
        if (made) *made = changed;
        batch->changes.push_back(std::move(c));
        return 0;
    }
    if (int err = begin(true)) return err;
    int err = apply(*cache_, c, &changed);
    if (err == 0 && changed) {
        err = commit();
        if (err) cache_.reset();
    }
    end();
    if (err == 0 && made) *made = changed;
    return err;
}

void RegistryStore::begin_batch() {
    std::lock_guard guard(mu_);
    if (auto batch = own_batch(); batch != batches_.end()) {
        ++batch->depth;
        return;
    }
    Batch b;
    b.owner = std::this_thread::get_id();
    batches_.push_back(std::move(b));
}

void RegistryStore::abandon_batch() {
    std::lock_guard guard(mu_);
    auto batch = own_batch();
    if (batch == batches_.end() || --batch->depth > 0) return;
    batches_.erase(batch);
}

int RegistryStore::commit_batch() {
    std::lock_guard guard(mu_);
    auto found = own_batch();
    if (found == batches_.end() || --found->depth > 0) return 0;
    Batch batch = std::move(*found);
    batches_.erase(found);
    if (batch.changes.empty()) return 0;
    if (int err = begin(true)) return err;
    if (cache_->signature == batch.pending->signature) {
        // Nobody changed the store since the batch's first change: the
        // batch's own copy is the new store.
        cache_ = std::move(batch.pending);
    } else {
        // Another writer came between: its change stays, and the batch's
        // changes are made again on top of it. A deletion of what that
        // writer removed already has nothing left to do.
        for (const Change& c : batch.changes) {
            bool changed = false;
            const int err = apply(*cache_, c, &changed);
            if (err == 0 || (err == oserr::kFileNotFound && is_deletion(c.kind))) continue;
            cache_.reset();
            end();
            return err;
        }
    }
    int err = commit();
    if (err) cache_.reset();
    end();
    return err;
}

// Each read: parse the path, take a pending fault, lock and load. Reads see
// the store itself, never a batch's changes that are not committed yet.
class RegistryStore::Operation {
public:
    Operation(RegistryStore& store, RegistryRoot root, std::string_view path)
        : store_(store), guard_(store.mu_, std::defer_lock) {
        error = parse_path(path, &names);
        if (error) return;
        keys = fold_all(names);
        guard_.lock();
        error = store.take_operation_fault(root, keys);
        if (error) return;
        error = store.begin(false);
        if (error) return;
        locked_ = true;
        root_node = &store.cache_->roots[root_index(root)];
    }
    ~Operation() {
        if (locked_) store_.end();
    }
    Operation(const Operation&) = delete;
    Operation& operator=(const Operation&) = delete;

    int error = 0;
    std::vector<std::string> names;
    std::vector<std::string> keys;
    Node* root_node = nullptr;

private:
    RegistryStore& store_;
    std::unique_lock<std::mutex> guard_;
    bool locked_ = false;
};

int RegistryStore::check_key(RegistryRoot root, std::string_view path, RegistryAccess access) {
    Operation op(*this, root, path);
    if (op.error) return op.error;
    if (!find_node(*op.root_node, op.keys)) return oserr::kFileNotFound;
    if (access == RegistryAccess::Write && !may_change(root)) return oserr::kAccessDenied;
    return 0;
}

int RegistryStore::create_key(RegistryRoot root, std::string_view path, bool* created) {
    Change c;
    c.kind = Change::Kind::CreateKey;
    c.root = root;
    return change(std::move(c), path, created);
}

int RegistryStore::delete_key(RegistryRoot root, std::string_view path) {
    Change c;
    c.kind = Change::Kind::DeleteKey;
    c.root = root;
    return change(std::move(c), path, nullptr);
}

int RegistryStore::delete_tree(RegistryRoot root, std::string_view path) {
    Change c;
    c.kind = Change::Kind::DeleteTree;
    c.root = root;
    return change(std::move(c), path, nullptr);
}

RegResult<RegistryValue> RegistryStore::query_value(RegistryRoot root, std::string_view path,
                                                    std::string_view name) {
    using R = RegResult<RegistryValue>;
    Operation op(*this, root, path);
    if (op.error) return R::failure(op.error);
    Node* n = find_node(*op.root_node, op.keys);
    if (!n) return R::failure(oserr::kFileNotFound);
    const std::size_t i = value_index(*n, name);
    if (i == n->values.size()) return R::failure(oserr::kFileNotFound);
    return {0, n->values[i]};
}

int RegistryStore::set_value(RegistryRoot root, std::string_view path, std::string_view name,
                             std::uint32_t type, const std::vector<std::uint8_t>& data) {
    Change c;
    c.kind = Change::Kind::SetValue;
    c.root = root;
    c.value_name = std::string(name);
    c.type = type;
    c.data = data;
    return change(std::move(c), path, nullptr);
}

int RegistryStore::delete_value(RegistryRoot root, std::string_view path, std::string_view name) {
    Change c;
    c.kind = Change::Kind::DeleteValue;
    c.root = root;
    c.value_name = std::string(name);
    return change(std::move(c), path, nullptr);
}

RegResult<std::string> RegistryStore::enum_subkey(RegistryRoot root, std::string_view path,
                                                  std::uint32_t index) {
    using R = RegResult<std::string>;
    Operation op(*this, root, path);
    if (op.error) return R::failure(op.error);
    Node* n = find_node(*op.root_node, op.keys);
    if (!n) return R::failure(oserr::kFileNotFound);
    if (index >= n->subkeys.size()) return R::failure(regerr::kNoMoreItems);
    return {0, n->subkeys[index].name};
}

RegResult<RegistryValue> RegistryStore::enum_value(RegistryRoot root, std::string_view path,
                                                   std::uint32_t index) {
    using R = RegResult<RegistryValue>;
    Operation op(*this, root, path);
    if (op.error) return R::failure(op.error);
    Node* n = find_node(*op.root_node, op.keys);
    if (!n) return R::failure(oserr::kFileNotFound);
    if (index >= n->values.size()) return R::failure(regerr::kNoMoreItems);
    return {0, n->values[index]};
}

RegResult<RegistryKeyInfo> RegistryStore::query_info(RegistryRoot root, std::string_view path) {
    using R = RegResult<RegistryKeyInfo>;
    Operation op(*this, root, path);
    if (op.error) return R::failure(op.error);
    Node* n = find_node(*op.root_node, op.keys);
    if (!n) return R::failure(oserr::kFileNotFound);
    RegistryKeyInfo info;
    info.subkey_count = static_cast<std::uint32_t>(n->subkeys.size());
    info.value_count = static_cast<std::uint32_t>(n->values.size());
    info.last_write = n->last_write;
    return {0, info};
}

RegResult<RegistryTree> RegistryStore::read_tree(RegistryRoot root, std::string_view path) {
    using R = RegResult<RegistryTree>;
    Operation op(*this, root, path);
    if (op.error) return R::failure(op.error);
    Node* n = op.root_node;
    std::string stored_path;
    for (const auto& k : op.keys) {
        n = child(*n, k);
        if (!n) return R::failure(oserr::kFileNotFound);
        if (!stored_path.empty()) stored_path += '\\';
        stored_path += n->name;
    }
    return {0, tree_of(*n, stored_path)};
}

}  // namespace brenvo
