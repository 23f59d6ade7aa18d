#include "platform/linux/registry_store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "base/unicode.h"
#include "platform/clock.h"
#include "platform/fs.h"
#include "platform/known_folders.h"
#include "platform/linux/registry_store_file.h"
#include "platform/os_error.h"
#include "platform/process.h"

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

namespace {

using registry_file::Node;

using registry_file::kMaxKeyDepth;
using registry_file::value_index;

int root_index(RegistryRoot r) {
    return static_cast<int>(r);
}

StoreFileSignature signature_of(const struct stat& st) {
    StoreFileSignature s;
    s.exists = true;
    s.dev = st.st_dev;
    s.ino = st.st_ino;
    s.size = st.st_size;
    s.mtime_ns = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    s.ctime_ns = static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    return s;
}

int errno_code(int err) {
    return windows_code_from_errno(err);
}

std::uint64_t now_filetime() {
    return filetime_from_time_point(system_clock().now());
}

// Splits a key path on "\" into names. One trailing "\" is allowed.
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

bool write_all(int fd, const std::string& data) {
    std::size_t off = 0;
    while (off < data.size()) {
        const ssize_t n = ::write(fd, data.data() + off, data.size() - off);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        off += static_cast<std::size_t>(n);
    }
    return true;
}

// "512 MB", or the bytes of a limit below a megabyte.
std::string limit_text(std::uint64_t bytes) {
    if (bytes >= (1u << 20) && bytes % (1u << 20) == 0) return std::to_string(bytes >> 20) + " MB";
    return std::to_string(bytes) + " 字节";
}

bool is_deletion(RegistryStore::Change::Kind k) {
    using Kind = RegistryStore::Change::Kind;
    return k == Kind::DeleteKey || k == Kind::DeleteTree || k == Kind::DeleteValue;
}

}  // namespace

Registry& system_registry() {
    static RegistryStore shared(RegistryStore::default_path());
    return shared;
}

RegistryStore::RegistryStore(std::filesystem::path file, std::function<bool()> elevated)
    : file_(std::move(file)), elevated_(std::move(elevated)) {
    if (!elevated_) elevated_ = [] { return process_is_elevated(); };
}

RegistryStore::~RegistryStore() {
    if (lock_fd_ >= 0) ::close(lock_fd_);
}

std::filesystem::path RegistryStore::default_path() {
    XdgKnownFolders xdg(XdgEnvironment::from_process());
    std::optional<std::filesystem::path> data = xdg.path(KnownFolder::LocalAppData);
    std::filesystem::path base = data ? *data : std::filesystem::path(".");
    return base / "brenvo-platform" / "registry.json";
}

std::string RegistryStore::damage_text() const {
    std::lock_guard lock(mu_);
    return damage_;
}

void RegistryStore::fail_next_operations(RegistryRoot root, std::string_view path, int code, int count,
                                         int skip) {
    std::vector<std::string> names;
    if (parse_path(path, &names) != 0 || count <= 0) return;
    std::lock_guard lock(mu_);
    op_faults_.push_back(OperationFault{root, fold_all(names), code, count, std::max(skip, 0)});
}

void RegistryStore::fail_next_commit(CommitStage stage, int code) {
    std::lock_guard lock(mu_);
    commit_fault_stage_ = stage;
    commit_fault_code_ = code;
}

void RegistryStore::clear_faults() {
    std::lock_guard lock(mu_);
    op_faults_.clear();
    commit_fault_code_ = 0;
}

void RegistryStore::set_read_only_for_testing(bool read_only) {
    std::lock_guard lock(mu_);
    read_only_ = read_only;
}

void RegistryStore::set_size_limit_for_testing(std::uint64_t bytes) {
    std::lock_guard lock(mu_);
    size_limit_ = bytes;
}

std::uint64_t RegistryStore::files_written() const {
    std::lock_guard lock(mu_);
    return files_written_;
}

std::uint64_t RegistryStore::size_limit() const {
    return size_limit_ != 0 ? size_limit_ : kMaxStoreBytes;
}

int RegistryStore::open_for_writing(const std::string& path, int flags) const {
    if (read_only_) {
        errno = EACCES;
        return -1;
    }
    return ::open(path.c_str(), flags, 0600);
}

int RegistryStore::take_operation_fault(RegistryRoot root, const std::vector<std::string>& keys) {
    for (auto it = op_faults_.begin(); it != op_faults_.end(); ++it) {
        if (it->root != root || it->path.size() > keys.size()) continue;
        if (!std::equal(it->path.begin(), it->path.end(), keys.begin())) continue;
        if (it->skip > 0) {
            --it->skip;
            return 0;
        }
        const int code = it->code;
        if (--it->remaining <= 0) op_faults_.erase(it);
        return code;
    }
    return 0;
}

bool RegistryStore::may_change(RegistryRoot root) const {
    return root == RegistryRoot::Hkcu || elevated_();
}

int RegistryStore::damaged(std::string why, const std::string& path) {
    damage_ = (path.empty() ? file_.string() : path) + "：" + std::move(why);
    return regerr::kBadDatabase;
}

int RegistryStore::begin(bool exclusive) {
    const std::string lock_path = file_.string() + ".lock";
    // flock takes either lock on a descriptor opened for reading, so the lock
    // file is never opened for writing by a reader, and a store the user may
    // only read is still read under its lock. Without O_NONBLOCK a FIFO at
    // the name would hold the open until someone writes to it.
    if (lock_fd_ < 0) lock_fd_ = ::open(lock_path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (lock_fd_ < 0 && exclusive) {
        if (file_.has_parent_path()) {
            std::error_code ec;
            if (read_only_ && !std::filesystem::is_directory(file_.parent_path()))
                ec = std::make_error_code(std::errc::permission_denied);
            else
                std::filesystem::create_directories(file_.parent_path(), ec);
            if (ec) return errno_code(ec.value());
        }
        lock_fd_ = open_for_writing(lock_path, O_RDWR | O_CREAT | O_CLOEXEC | O_NONBLOCK);
        if (lock_fd_ < 0) return errno_code(errno);
    }
    if (lock_fd_ >= 0) {
        struct stat st {};
        if (::fstat(lock_fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(lock_fd_);
            lock_fd_ = -1;
            return damaged("锁文件不是普通文件", lock_path);
        }
    }
    if (lock_fd_ < 0) {
        // No lock to take (no folder yet, no lock file and no right to make
        // one, or one the user may not open): a reader reads without it.
        // Writers only ever rename a whole new file into place, so the read
        // sees one complete version, and load_if_changed() keeps the
        // signature of the very file it read.
        return load_if_changed();
    }
    while (::flock(lock_fd_, exclusive ? LOCK_EX : LOCK_SH) != 0) {
        if (errno != EINTR) return errno_code(errno);
    }
    const int err = load_if_changed();
    if (err != 0) {
        end();
        return err;
    }
    // No other writer holds the lock now: a temporary file of a writer
    // that no longer runs is what a kill left behind.
    if (exclusive && !read_only_) fs::remove_leftover_temporaries(file_);
    return 0;
}

void RegistryStore::end() {
    if (lock_fd_ >= 0) ::flock(lock_fd_, LOCK_UN);
}

int RegistryStore::load_if_changed() {
    struct stat st {};
    if (::stat(file_.c_str(), &st) != 0) {
        if (errno != ENOENT) return errno_code(errno);
        if (!cache_ || cache_->signature.exists) cache_ = std::make_unique<Snapshot>();
        damage_.clear();
        return 0;
    }
    if (cache_ && cache_->signature == signature_of(st)) return 0;
    cache_.reset();
    // A FIFO, a device or a folder is never opened: opening a FIFO waits for
    // a writer, and a device such as /dev/zero reads without end.
    if (!S_ISREG(st.st_mode)) return damaged("不是普通文件");
    const std::uint64_t limit = size_limit();
    if (static_cast<std::uint64_t>(st.st_size) > limit)
        return damaged("大于 " + limit_text(limit) + " 的上限");
    const int fd = ::open(file_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return errno_code(errno);
    struct stat fst {};
    std::string text;
    bool ok = ::fstat(fd, &fst) == 0;
    int read_err = ok ? 0 : errno;
    bool regular = !ok || S_ISREG(fst.st_mode);  // the name may have been replaced since the stat
    char buf[65536];
    while (ok && regular && text.size() <= limit) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ok = false;
            read_err = errno;
        }
        if (n <= 0) break;
        text.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    if (!ok) return errno_code(read_err);
    if (!regular) return damaged("不是普通文件");
    if (text.size() > limit) return damaged("大于 " + limit_text(limit) + " 的上限");
    auto snap = std::make_unique<Snapshot>();
    if (std::string why = registry_file::read(text, snap.get()); !why.empty()) return damaged(std::move(why));
    snap->signature = signature_of(fst);
    cache_ = std::move(snap);
    damage_.clear();
    return 0;
}

int RegistryStore::commit() {
    const std::string text = registry_file::text_of(*cache_) + "\n";
    if (text.size() > size_limit()) return oserr::kNotEnoughMemory;

    const int fault = commit_fault_code_;
    const CommitStage fault_stage = commit_fault_stage_;
    commit_fault_code_ = 0;

    const std::string temp =
        file_.string() + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(++temp_counter_);
    const int fd = open_for_writing(temp, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC);
    if (fd < 0) return errno_code(errno);
    int err = 0;
    if (fault != 0 && fault_stage == CommitStage::WriteTemp) {
        err = fault;
    } else if (!write_all(fd, text) || ::fsync(fd) != 0) {
        err = errno_code(errno);
    }
    if (::close(fd) != 0 && err == 0) err = errno_code(errno);
    if (err != 0) {
        ::unlink(temp.c_str());
        return err;
    }
    if (fault != 0 && fault_stage == CommitStage::BeforeRename) return fault;  // as if the process died here
    if (::rename(temp.c_str(), file_.c_str()) != 0) {
        err = errno_code(errno);
        ::unlink(temp.c_str());
        return err;
    }
    ++files_written_;
    const std::filesystem::path dir =
        file_.has_parent_path() ? file_.parent_path() : std::filesystem::path(".");
    const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    struct stat st {};
    if (::stat(file_.c_str(), &st) == 0) {
        cache_->signature = signature_of(st);
    } else {
        cache_.reset();
    }
    return 0;
}

// Checks a change against `to` and makes it there. Every check comes before
// the first edit, so a refused change leaves `to` as it was. `changed` tells
// whether anything was made (creating a key that is there makes nothing).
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
