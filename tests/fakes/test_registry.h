#pragma once
// The registry a test installs as the process's: on this machine the store
// in a file of the test's folder, on Windows the system's own registry below
// a key of the test's own. Both take the same arguments so a fixture builds
// either, and the callback says on both whether the machine's views take
// changes.
#include <filesystem>
#include <functional>
#include <utility>

#ifdef _WIN32
#include "fakes/sandbox_registry.h"
#else
#include "platform/linux/registry_store.h"
#endif

namespace brenvo::test {

#ifdef _WIN32
class TestRegistry : public SandboxRegistry {
public:
    explicit TestRegistry(const std::filesystem::path&, std::function<bool()> elevated = {})
        : SandboxRegistry(std::move(elevated)) {}
};
#else
class TestRegistry : public RegistryStore {
public:
    using RegistryStore::RegistryStore;
};
#endif

}  // namespace brenvo::test
