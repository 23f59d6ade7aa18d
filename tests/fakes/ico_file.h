#pragma once
// Writes classic .ico files for the icon tests and the software-page
// benchmark: one 32-bit DIB entry per picture (colour rows bottom-up, then an
// all-clear AND mask), listed in the directory in the given order.
// Header-only, so that the benchmarks can use it without the test library.
#include <cstdint>
#include <string>
#include <vector>

namespace brenvo::test {

struct IcoPicture {
    int size = 0;                    // square, 1..256
    std::vector<std::uint8_t> bgra;  // size * size pixels, rows top to bottom
};

// A picture of one colour.
inline IcoPicture solid_ico_picture(int size, std::uint8_t b, std::uint8_t g, std::uint8_t r,
                                    std::uint8_t a) {
    IcoPicture p{size, {}};
    for (int i = 0; i < size * size; ++i) p.bgra.insert(p.bgra.end(), {b, g, r, a});
    return p;
}

inline std::string make_ico(const std::vector<IcoPicture>& pictures) {
    auto put16 = [](std::string& out, unsigned v) {
        out.push_back(static_cast<char>(v & 0xFF));
        out.push_back(static_cast<char>((v >> 8) & 0xFF));
    };
    auto put32 = [&](std::string& out, std::uint32_t v) {
        put16(out, v & 0xFFFF);
        put16(out, v >> 16);
    };
    std::vector<std::string> images;
    for (const IcoPicture& p : pictures) {
        const auto size = static_cast<std::uint32_t>(p.size);
        const std::uint32_t mask_row = (size + 31) / 32 * 4;
        std::string dib;
        put32(dib, 40);
        put32(dib, size);
        put32(dib, size * 2);  // colour rows and mask rows
        put16(dib, 1);
        put16(dib, 32);
        put32(dib, 0);
        put32(dib, size * size * 4 + mask_row * size);
        for (int i = 0; i < 4; ++i) put32(dib, 0);
        for (std::uint32_t y = size; y-- > 0;)
            dib.append(reinterpret_cast<const char*>(p.bgra.data()) + y * size * 4, size * 4);
        dib += std::string(mask_row * size, '\0');
        images.push_back(std::move(dib));
    }
    std::string out;
    put16(out, 0);
    put16(out, 1);
    put16(out, static_cast<unsigned>(pictures.size()));
    std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(pictures.size());
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        const char side = static_cast<char>(pictures[i].size >= 256 ? 0 : pictures[i].size);
        out += std::string{side, side, 0, 0};
        put16(out, 1);
        put16(out, 32);
        put32(out, static_cast<std::uint32_t>(images[i].size()));
        put32(out, offset);
        offset += static_cast<std::uint32_t>(images[i].size());
    }
    for (const auto& img : images) out += img;
    return out;
}

}  // namespace brenvo::test
