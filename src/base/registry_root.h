#pragma once
// The three registry views the program reads and writes. Shared by the
// platform's registry layer and the application's records, so it lives below
// both.
#include <cstdint>

namespace brenvo {

enum class RegistryRoot : std::uint8_t { Hkcu, Hklm64, Hklm32 };

}  // namespace brenvo
