// Program icons through the shell and GDI: icons taken from .ico files the
// test writes, chosen by size, drawn as DrawIconEx draws into a 32-bit DIB
// section (blended by their alpha, or through their mask when they have none).
#include "platform/icon_extract.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <fstream>
#include <functional>
#include <vector>

#include "win_support.h"

namespace brenvo {
namespace {

using Bgra = std::array<std::uint8_t, 4>;

// One square entry of an .ico file, 32 bits a pixel: `pixel(x, y)` gives its
// colour (blue, green, red, alpha), `masked(x, y)` whether the AND mask
// marks it transparent (what counts for an entry whose alpha is all 0).
struct Entry {
    int side;
    std::function<Bgra(int, int)> pixel;
    std::function<bool(int, int)> masked = [](int, int) { return false; };
};

void put16(std::vector<std::uint8_t>& out, unsigned v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

std::vector<std::uint8_t> entry_image(const Entry& e) {
    std::vector<std::uint8_t> img;
    put32(img, 40);
    put32(img, static_cast<std::uint32_t>(e.side));
    put32(img, static_cast<std::uint32_t>(e.side * 2));  // colour rows and mask rows
    put16(img, 1);
    put16(img, 32);
    for (int i = 0; i < 6; ++i) put32(img, 0);
    for (int y = e.side - 1; y >= 0; --y)  // bottom-up
        for (int x = 0; x < e.side; ++x)
            for (std::uint8_t b : e.pixel(x, y)) img.push_back(b);
    const int row_bytes = (e.side + 31) / 32 * 4;
    for (int y = e.side - 1; y >= 0; --y) {
        std::vector<std::uint8_t> row(static_cast<std::size_t>(row_bytes), 0);
        for (int x = 0; x < e.side; ++x)
            if (e.masked(x, y))
                row[static_cast<std::size_t>(x / 8)] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
        img.insert(img.end(), row.begin(), row.end());
    }
    return img;
}

void write_ico(const std::filesystem::path& file, const std::vector<Entry>& entries) {
    std::vector<std::uint8_t> out;
    put16(out, 0);
    put16(out, 1);
    put16(out, static_cast<unsigned>(entries.size()));
    std::vector<std::vector<std::uint8_t>> images;
    for (const Entry& e : entries) images.push_back(entry_image(e));
    std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        out.push_back(static_cast<std::uint8_t>(entries[i].side));
        out.push_back(static_cast<std::uint8_t>(entries[i].side));
        out.push_back(0);
        out.push_back(0);
        put16(out, 1);
        put16(out, 32);
        put32(out, static_cast<std::uint32_t>(images[i].size()));
        put32(out, offset);
        offset += static_cast<std::uint32_t>(images[i].size());
    }
    for (const auto& img : images) out.insert(out.end(), img.begin(), img.end());
    std::ofstream f(file, std::ios::binary);
    f.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
    ASSERT_TRUE(f.good());
}

constexpr int kSide = 32;

std::vector<std::uint8_t> canvas(std::uint8_t fill) {
    return std::vector<std::uint8_t>(kSide * kSide * 4, fill);
}

Bgra at(const std::vector<std::uint8_t>& px, int x, int y) {
    const std::size_t i = (static_cast<std::size_t>(y) * kSide + static_cast<std::size_t>(x)) * 4;
    return {px[i], px[i + 1], px[i + 2], px[i + 3]};
}

void expect_near(const Bgra& got, const Bgra& want, const char* where) {
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(got[c], want[c], 2) << where << " channel " << c;
}

struct IconExtract : ::testing::Test {
    test::WinTempDir dir{"icon-extract"};
    IconExtractor& icons = system_icon_extractor();
};

TEST_F(IconExtract, IconWithAlphaIsBlendedOverWhatIsThere) {
    // Left half opaque red, a column of half-transparent red, the rest clear.
    const auto file = dir / "alpha.ico";
    write_ico(file, {{kSide, [](int x, int) -> Bgra {
                          if (x < 16) return {0, 0, 255, 255};
                          if (x == 16) return {0, 0, 255, 128};
                          return {0, 0, 0, 0};
                      }}});
    auto icon = icons.extract(file, 0, kSide);
    ASSERT_NE(icon, nullptr);
    auto black = canvas(0x00);
    ASSERT_TRUE(icon->draw(black, kSide));
    expect_near(at(black, 3, 5), {0, 0, 255, 255}, "opaque on black");
    expect_near(at(black, 25, 5), {0, 0, 0, 0}, "clear on black");
    auto white = canvas(0xFF);
    ASSERT_TRUE(icon->draw(white, kSide));
    expect_near(at(white, 3, 5), {0, 0, 255, 255}, "opaque on white");
    expect_near(at(white, 16, 5), {127, 127, 255, 255}, "half on white");
    expect_near(at(white, 25, 5), {255, 255, 255, 255}, "clear on white");
    // Drawing leaves the icon as it was: the same again onto black.
    auto again = canvas(0x00);
    ASSERT_TRUE(icon->draw(again, kSide));
    EXPECT_EQ(again, black);
}

TEST_F(IconExtract, IconWithoutAlphaDrawsThroughItsMask) {
    // Alpha all 0: the AND mask decides; left half blue, right half masked.
    const auto file = dir / "classic.ico";
    write_ico(file, {{kSide,
                      [](int x, int) -> Bgra {
                          return x < 16 ? Bgra{255, 0, 0, 0} : Bgra{0, 0, 0, 0};
                      },
                      [](int x, int) { return x >= 16; }}});
    auto icon = icons.extract(file, 0, kSide);
    ASSERT_NE(icon, nullptr);
    auto black = canvas(0x00), white = canvas(0xFF);
    ASSERT_TRUE(icon->draw(black, kSide));
    ASSERT_TRUE(icon->draw(white, kSide));
    for (const auto* px : {&black, &white}) {
        const Bgra left = at(*px, 4, 9);
        EXPECT_EQ((std::array<int, 3>{left[0], left[1], left[2]}), (std::array<int, 3>{255, 0, 0}));
    }
    const Bgra right_black = at(black, 28, 9), right_white = at(white, 28, 9);
    EXPECT_EQ((std::array<int, 3>{right_black[0], right_black[1], right_black[2]}),
              (std::array<int, 3>{0, 0, 0}));
    EXPECT_EQ((std::array<int, 3>{right_white[0], right_white[1], right_white[2]}),
              (std::array<int, 3>{255, 255, 255}));
}

TEST_F(IconExtract, TheEntryMadeForTheAskedSizeIsTaken) {
    // A 16-pixel green entry and a 32-pixel red one: asked for 32, red comes;
    // asked for 16 and drawn at 16, green.
    const auto file = dir / "sizes.ico";
    write_ico(file, {{16,
                      [](int, int) -> Bgra {
                          return {0, 255, 0, 255};
                      }},
                     {kSide, [](int, int) -> Bgra {
                          return {0, 0, 255, 255};
                      }}});
    auto big = icons.extract(file, 0, kSide);
    ASSERT_NE(big, nullptr);
    auto px = canvas(0x00);
    ASSERT_TRUE(big->draw(px, kSide));
    expect_near(at(px, 10, 10), {0, 0, 255, 255}, "32 asked");
    auto small = icons.extract(file, 0, 16);
    ASSERT_NE(small, nullptr);
    std::vector<std::uint8_t> px16(16 * 16 * 4, 0);
    ASSERT_TRUE(small->draw(px16, 16));
    EXPECT_EQ(px16[(5 * 16 + 5) * 4 + 1], 255);
    EXPECT_EQ(px16[(5 * 16 + 5) * 4 + 2], 0);
    // A buffer too small for the size is refused, never overrun.
    std::vector<std::uint8_t> tiny(16);
    EXPECT_FALSE(big->draw(tiny, kSide));
}

TEST_F(IconExtract, NothingComesFromWhatHoldsNoIcon) {
    EXPECT_EQ(icons.extract(dir / "missing.ico", 0, kSide), nullptr);
    const auto text = dir / "notes.txt";
    std::ofstream(text) << "no icon here";
    EXPECT_EQ(icons.extract(text, 0, kSide), nullptr);
    const auto file = dir / "one.ico";
    write_ico(file, {{kSide, [](int, int) -> Bgra { return {0, 0, 255, 255}; }}});
    EXPECT_EQ(icons.extract(file, 3, kSide), nullptr);  // past the last icon
    EXPECT_EQ(icons.extract(file, 0, 0), nullptr);
}

}  // namespace
}  // namespace brenvo
