// Program icons with the shell and GDI: the icon taken from its file by
// PrivateExtractIconsW at the asked size (ExtractIconExW's large icon when
// that finds none), drawn with DrawIconEx into a 32-bit top-down DIB section
// that holds the caller's pixels.
#include <windows.h>
// Need the types of windows.h.
#include <shellapi.h>

#include <cstring>

#include "platform/icon_extract.h"

namespace brenvo {
namespace {

class ShellIcon : public ExtractedIcon {
public:
    explicit ShellIcon(HICON icon) : icon_(icon) {}
    ~ShellIcon() override { ::DestroyIcon(icon_); }
    ShellIcon(const ShellIcon&) = delete;
    ShellIcon& operator=(const ShellIcon&) = delete;

    bool draw(std::span<std::uint8_t> bgra, int size) const override {
        if (size <= 0 || size > 4096) return false;
        const std::size_t bytes = static_cast<std::size_t>(size) * static_cast<std::size_t>(size) * 4;
        if (bgra.size() < bytes) return false;
        HDC screen = ::GetDC(nullptr);
        if (!screen) return false;
        bool drawn = false;
        if (HDC memory = ::CreateCompatibleDC(screen)) {
            BITMAPINFO info{};
            info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
            info.bmiHeader.biWidth = size;
            info.bmiHeader.biHeight = -size;  // rows top to bottom
            info.bmiHeader.biPlanes = 1;
            info.bmiHeader.biBitCount = 32;
            info.bmiHeader.biCompression = BI_RGB;
            void* bits = nullptr;
            if (HBITMAP dib = ::CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0)) {
                HGDIOBJ previous = ::SelectObject(memory, dib);
                if (previous && bits) {
                    std::memcpy(bits, bgra.data(), bytes);
                    if (::DrawIconEx(memory, 0, 0, icon_, size, size, 0, nullptr, DI_NORMAL)) {
                        ::GdiFlush();
                        std::memcpy(bgra.data(), bits, bytes);
                        drawn = true;
                    }
                }
                if (previous) ::SelectObject(memory, previous);
                ::DeleteObject(dib);
            }
            ::DeleteDC(memory);
        }
        ::ReleaseDC(nullptr, screen);
        return drawn;
    }

private:
    HICON icon_;
};

class ShellIconExtractor : public IconExtractor {
public:
    std::unique_ptr<ExtractedIcon> extract(const std::filesystem::path& file, std::int32_t index,
                                           int size) override {
        if (size <= 0) return nullptr;
        // The path's own wide text: std::filesystem keeps it in UTF-16 here.
        const std::wstring& name = file.native();
        HICON icon = nullptr;
        UINT id = 0;
        const UINT got = ::PrivateExtractIconsW(name.c_str(), index, size, size, &icon, &id, 1, 0);
        if (got == 0 || got == 0xFFFFFFFFu || !icon) {
            icon = nullptr;
            HICON large = nullptr;
            if (::ExtractIconExW(name.c_str(), index < 1 ? 0 : index, &large, nullptr, 1) > 0 && large)
                icon = large;
        }
        if (!icon) return nullptr;
        return std::make_unique<ShellIcon>(icon);
    }
};

}  // namespace

IconExtractor& system_icon_extractor() {
    static ShellIconExtractor extractor;
    return extractor;
}

}  // namespace brenvo
