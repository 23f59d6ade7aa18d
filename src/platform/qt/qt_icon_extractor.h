#pragma once
#include "platform/icon_extract.h"

namespace brenvo {

// Program icons from picture files, read with Qt's image readers: .ico (the
// entry that best fits the asked size: the smallest at least that large,
// else the largest), .png and .bmp, each holding the one icon of index 0.
// Executables and libraries have no reader here and give no icon. The format
// is taken from the extension alone; the content is never sniffed.
// A file larger than kIconFileMaxBytes is not read: an icon file with every
// size up to 256 pixels takes well under a megabyte.
inline constexpr std::uint64_t kIconFileMaxBytes = 16u << 20;
class QtIconExtractor : public IconExtractor {
public:
    std::unique_ptr<ExtractedIcon> extract(const std::filesystem::path& file, std::int32_t index,
                                           int size) override;
};

}  // namespace brenvo
