#pragma once
// The system's own registry seen through a key of the test's own: every path
// is taken below "Software\BrenvoTest-<process id>" of its view, so tests
// that run side by side never meet in one key, and the whole sandbox goes
// when the object does. It carries the fault seam of this machine's store
// (platform/linux/registry_store.h), for tests that run on Windows too.
// Every object of one process shares the one sandbox key.
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry.h"

namespace brenvo::test {

class SandboxRegistry : public Registry {
public:
    // With `elevated`, the machine's views take changes only while it says
    // so, as for a standard user's token and an administrator's; the test
    // process itself holds one token, whatever it is. Without it, nothing is
    // refused for want of rights.
    explicit SandboxRegistry(std::function<bool()> elevated = {});
    ~SandboxRegistry() override;
    SandboxRegistry(const SandboxRegistry&) = delete;
    SandboxRegistry& operator=(const SandboxRegistry&) = delete;

    // The next `count` operations on the key `path` of `root` or on any key
    // below it fail with `code` before they do anything.
    void fail_next_operations(RegistryRoot root, std::string_view path, int code, int count = 1);
    // Every operation fails with `code` from now on (0: none does).
    void fail_every_operation(int code);
    // The key of each view that stands for the view's root, for a child
    // process that is to find what the test wrote.
    const std::string& sandbox_key() const { return base_; }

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

private:
    struct Fault {
        RegistryRoot root;
        std::string path;  // ASCII lower case
        int code;
        int remaining;
    };
    int fault(RegistryRoot root, std::string_view path);
    bool may_change(RegistryRoot root) const;
    std::string inside(std::string_view path) const;

    std::string base_;
    std::function<bool()> elevated_;
    std::vector<RegistryRoot> used_;
    std::mutex mu_;
    std::vector<Fault> faults_;
    int every_ = 0;
};

}  // namespace brenvo::test
