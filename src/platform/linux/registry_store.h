#pragma once
// This machine's registry: one JSON file shared by the windowed process, the
// elevated helper and the export tool. Each operation takes an advisory lock
// on "<file>.lock" (shared for reads, exclusive for changes), re-reads the
// file when another process has replaced it, and writes a change as a new
// file (temporary name, fsync, rename over the old one, fsync of the folder),
// so a crash at any moment leaves either the old or the new content, never a
// torn file. A writer that takes the lock first removes the temporary files
// that writers killed before their rename left ("<file>.tmp-<pid>-<n>" of a
// process that no longer runs). A RegistryBatch collects a thread's changes
// and writes them in one such step.
//
// A missing file is an empty registry. A file that cannot be used fails
// every operation with regerr::kBadDatabase and is never overwritten: one
// that cannot be understood, one that is no regular file (a FIFO, a device,
// a folder; neither is ever waited on or read to its end), one larger than
// kMaxStoreBytes; so does a lock file that is no regular file.
// damage_text() says which.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/registry.h"

namespace brenvo {

namespace registry_file {
struct Node;
struct Snapshot;
}  // namespace registry_file

class RegistryStore : public Registry {
public:
    // The largest store file read or written. Past it a change is refused
    // with "not enough storage" (8), so the store never writes a file it
    // would refuse to read.
    static constexpr std::uint64_t kMaxStoreBytes = 512ull << 20;

    // `elevated` answers whether HKEY_LOCAL_MACHINE may be changed; by default
    // the process's own elevation (process_is_elevated).
    explicit RegistryStore(std::filesystem::path file, std::function<bool()> elevated = {});
    ~RegistryStore() override;
    RegistryStore(const RegistryStore&) = delete;
    RegistryStore& operator=(const RegistryStore&) = delete;

    // $XDG_DATA_HOME/brenvo-platform/registry.json ($HOME/.local/share when unset).
    static std::filesystem::path default_path();
    const std::filesystem::path& file() const { return file_; }
    // Why the last operation found the store unusable (kBadDatabase): the
    // file and what is wrong with it; empty when it was not.
    std::string damage_text() const;

    // Fault seams. The next `count` operations on the key `path` of `root` or
    // on any key below it fail with `code` before they do anything, once
    // `skip` such operations have passed.
    void fail_next_operations(RegistryRoot root, std::string_view path, int code, int count = 1,
                              int skip = 0);
    enum class CommitStage {
        WriteTemp,     // writing the new file fails (disk full): the temporary file is removed
        BeforeRename,  // the process "dies" after the new file is written and synced, before the
                       // rename: the temporary file is left behind as a crash would leave it
    };
    // The next change that reaches `stage` fails there with `code`.
    void fail_next_commit(CommitStage stage, int code);
    void clear_faults();
    // The store's folder and files behave as on read-only media, or as
    // another user's without write access: nothing there can be created or
    // opened for writing (access denied). Reading is not affected.
    void set_read_only_for_testing(bool read_only);
    // A smaller kMaxStoreBytes for this object (0: the real one).
    void set_size_limit_for_testing(std::uint64_t bytes);
    // How many times this object has replaced the store file.
    std::uint64_t files_written() const;

    int check_key(RegistryRoot root, std::string_view path, RegistryAccess access) override;
    int create_key(RegistryRoot root, std::string_view path, bool* created) override;
    int delete_key(RegistryRoot root, std::string_view path) override;
    int delete_tree(RegistryRoot root, std::string_view path) override;
    RegResult<RegistryValue> query_value(RegistryRoot root, std::string_view path,
                                         std::string_view name) override;
    int set_value(RegistryRoot root, std::string_view path, std::string_view name, std::uint32_t type,
                  const std::vector<std::uint8_t>& data) override;
    int delete_value(RegistryRoot root, std::string_view path, std::string_view name) override;
    RegResult<std::string> enum_subkey(RegistryRoot root, std::string_view path,
                                       std::uint32_t index) override;
    RegResult<RegistryValue> enum_value(RegistryRoot root, std::string_view path,
                                        std::uint32_t index) override;
    RegResult<RegistryKeyInfo> query_info(RegistryRoot root, std::string_view path) override;
    RegResult<RegistryTree> read_tree(RegistryRoot root, std::string_view path) override;

    void begin_batch() override;
    int commit_batch() override;
    void abandon_batch() override;

    struct Change;  // one change of a key, as it is applied and replayed

private:
    // The keys in memory, as the store file holds them (registry_store_file.h).
    using Node = registry_file::Node;
    using Snapshot = registry_file::Snapshot;
    struct OperationFault {
        RegistryRoot root;
        std::vector<std::string> path;  // fold keys of the components
        int code;
        int remaining;
        int skip;
    };
    // The changes one thread collects between begin_batch and commit_batch.
    struct Batch {
        std::thread::id owner;
        int depth = 1;
        std::unique_ptr<Snapshot> pending;  // the store with the changes; null until the first one
        std::vector<Change> changes;
        Batch();
        ~Batch();
        Batch(Batch&&) noexcept;
        Batch& operator=(Batch&&) noexcept;
    };
    class Operation;  // one locked, loaded read of one key
    // Callers hold mu_. begin() takes the file lock and brings cache_ up to
    // date; end() releases the lock; commit() writes cache_ to the file.
    int begin(bool exclusive);
    void end();
    int commit();
    int load_if_changed();
    // Records why the file at `path` (the store's, unless given) cannot be used.
    int damaged(std::string why, const std::string& path = {});
    // open(2) of a file in the store's folder with write access or O_CREAT.
    int open_for_writing(const std::string& path, int flags) const;

    int change(Change c, std::string_view path, bool* made);
    int apply(Snapshot& to, const Change& c, bool* changed) const;
    std::vector<Batch>::iterator own_batch();

    int take_operation_fault(RegistryRoot root, const std::vector<std::string>& components);
    bool may_change(RegistryRoot root) const;
    std::uint64_t size_limit() const;

    std::filesystem::path file_;
    std::function<bool()> elevated_;
    mutable std::mutex mu_;
    int lock_fd_ = -1;
    std::unique_ptr<Snapshot> cache_;  // null until loaded, and again after a failed write
    std::vector<Batch> batches_;       // at most one per thread
    std::string damage_;
    std::vector<OperationFault> op_faults_;
    CommitStage commit_fault_stage_ = CommitStage::WriteTemp;
    int commit_fault_code_ = 0;
    bool read_only_ = false;
    std::uint64_t size_limit_ = 0;
    std::uint64_t temp_counter_ = 0;
    std::uint64_t files_written_ = 0;
};

}  // namespace brenvo
