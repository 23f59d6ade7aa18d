// Other programs' top-level windows and the mouse through the Windows API.
#include <windows.h>

#include "platform/native_services.h"
#include "platform/win32/wide.h"
#include "platform/window_input.h"

namespace brenvo {
namespace {

HWND hwnd_of(ForeignWindow w) {
    return reinterpret_cast<HWND>(w);
}

ForeignWindow handle_of(HWND h) {
    return reinterpret_cast<ForeignWindow>(h);
}

using GetDpiForWindowFn = UINT(WINAPI*)(HWND);

// Systems before Windows 10 1607 have no per-window DPI.
GetDpiForWindowFn dpi_reader() {
    static const GetDpiForWindowFn f = [] {
        HMODULE user32 = ::GetModuleHandleW(L"user32.dll");
        return user32 ? reinterpret_cast<GetDpiForWindowFn>(
                            reinterpret_cast<void*>(::GetProcAddress(user32, "GetDpiForWindow")))
                      : nullptr;
    }();
    return f;
}

class WindowsWindowInput : public WindowInput {
public:
    std::optional<ForeignWindow> find_window(const std::string& class_name) override {
        const std::wstring wclass = win::widen(class_name);
        HWND h = ::FindWindowW(wclass.c_str(), nullptr);
        if (!h) return std::nullopt;
        return handle_of(h);
    }

    std::optional<ScreenRect> window_rect(ForeignWindow window) override {
        RECT r{};
        if (!::GetWindowRect(hwnd_of(window), &r)) return std::nullopt;
        return ScreenRect{r.left, r.top, r.right, r.bottom};
    }

    bool bring_to_front(ForeignWindow window) override {
        return ::SetForegroundWindow(hwnd_of(window)) != FALSE;
    }

    std::uint32_t window_dpi(ForeignWindow window) override {
        HWND h = hwnd_of(window);
        if (!::IsWindow(h)) return 0;
        const UINT dpi = dpi_reader() ? dpi_reader()(h) : 0;
        // A live window always has a DPI: the system's default where none
        // could be read.
        return dpi ? dpi : USER_DEFAULT_SCREEN_DPI;
    }

    std::optional<ForeignWindow> top_level_window_at(ScreenPoint point) override {
        HWND h = ::WindowFromPoint(POINT{point.x, point.y});
        if (!h) return std::nullopt;
        HWND root = ::GetAncestor(h, GA_ROOT);
        if (!root) return std::nullopt;
        return handle_of(root);
    }

    std::optional<ScreenPoint> cursor_position() override {
        POINT p{};
        if (!::GetCursorPos(&p)) return std::nullopt;
        return ScreenPoint{p.x, p.y};
    }

    bool set_cursor_position(ScreenPoint point) override { return ::SetCursorPos(point.x, point.y) != FALSE; }

    unsigned send_left_click() override {
        INPUT inputs[2]{};
        inputs[0].type = INPUT_MOUSE;
        inputs[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
        inputs[1].type = INPUT_MOUSE;
        inputs[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
        return ::SendInput(2, inputs, sizeof(INPUT));
    }
};

}  // namespace

// Never destroyed: a detached jump routine may still ask it while the process exits.
WindowInput& native::window_input() {
    static WindowInput* real = new WindowsWindowInput;
    return *real;
}

}  // namespace brenvo
