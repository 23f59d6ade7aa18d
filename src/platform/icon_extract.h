#pragma once
// Program icons as the shell hands them out: one icon taken from a file by
// its index, then drawn into a pixel buffer the way DrawIconEx draws it.
//
// Windows takes icons out of .exe, .dll and .ico files (PrivateExtractIconsW,
// ExtractIconExW). This machine reads the picture files only (.ico, .png,
// .bmp, through the UI toolkit's image readers, installed by the windowed
// program); an icon inside an executable has no reader here, and without a
// toolkit (the backend alone, the tests) nothing can be read at all.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>

namespace brenvo {

// One icon, ready to be drawn. Drawing does not change the icon: it can be
// drawn again onto another background.
class ExtractedIcon {
public:
    virtual ~ExtractedIcon() = default;
    // Draws the icon at (0, 0) scaled to size x size onto `bgra` (size * size
    // pixels, rows top to bottom, bytes blue, green, red, alpha), as
    // DrawIconEx with DI_NORMAL draws into a 32-bit DIB section: an icon with
    // its own alpha channel is blended over what is there (colours not
    // premultiplied); an icon without one writes its colours where it is
    // opaque and leaves the alpha bytes as they are. False when it could not
    // be drawn; the buffer may then be half drawn.
    virtual bool draw(std::span<std::uint8_t> bgra, int size) const = 0;
};

class IconExtractor {
public:
    virtual ~IconExtractor() = default;
    // The icon of `file` at `index` (0 and up count the icons in the file, a
    // negative value names an icon resource id), chosen for size x size;
    // nullptr when there is none or it cannot be read.
    virtual std::unique_ptr<ExtractedIcon> extract(const std::filesystem::path& file, std::int32_t index,
                                                   int size) = 0;
};

// The system's own extraction: on Windows the shell's (PrivateExtractIconsW,
// then ExtractIconExW, drawn with DrawIconEx); on this machine one that finds
// nothing. The windowed program installs it (or, here, the toolkit's readers).
IconExtractor& system_icon_extractor();

// The installed extractor, or the one that finds nothing.
IconExtractor& icon_extractor();
void set_icon_extractor(IconExtractor* extractor);  // nullptr restores the one that finds nothing

}  // namespace brenvo
