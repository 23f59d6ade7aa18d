#pragma once
// The system's own services behind the process-wide accessors, which hand
// out a test's replacement instead while one is installed. One definition of
// each per system; each lives as long as the process (detached workers may
// still use it while the process exits).
namespace brenvo {
class SystemInfo;
class MemoryService;
class KeyboardState;
class WindowInput;
class SignatureVerifier;
}  // namespace brenvo

namespace brenvo::native {

SystemInfo& system_info();
MemoryService& memory_service();
KeyboardState& keyboard_state();
WindowInput& window_input();
SignatureVerifier& signature_verifier();

}  // namespace brenvo::native
