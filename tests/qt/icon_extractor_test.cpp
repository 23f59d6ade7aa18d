#include <gtest/gtest.h>

#include <QImage>
#include <cstdint>
#include <string>
#include <vector>

#include "backend/pages/program_icons.h"
#include "fakes/ico_file.h"
#include "platform/qt/qt_icon_extractor.h"
#include "support.h"

namespace brenvo {
namespace {

std::vector<std::uint8_t> pixel(const ui::Image& img, int x, int y) {
    const auto* p = img.rgba.data() + (static_cast<std::size_t>(y) * img.width + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

TEST(QtIconExtractor, PictureFilesGiveA64Picture) {
    test::TempDir dir;
    // The 128 entry fits 64 best: it is scaled down, its half alpha kept.
    test::write_file(dir / "app.ico", test::make_ico({test::solid_ico_picture(16, 0, 0, 255, 255),
                                                      test::solid_ico_picture(128, 255, 0, 0, 128),
                                                      test::solid_ico_picture(32, 0, 255, 0, 255)}));
    QtIconExtractor qt;
    set_icon_extractor(&qt);
    ui::Image img = draw_program_icon({dir / "app.ico", 0});
    ASSERT_EQ(img.width, 64);
    ASSERT_EQ(img.height, 64);
    ASSERT_EQ(img.rgba.size(), 64u * 64u * 4u);
    EXPECT_EQ(pixel(img, 0, 0), (std::vector<std::uint8_t>{0, 0, 128, 128}));
    EXPECT_EQ(pixel(img, 63, 63), (std::vector<std::uint8_t>{0, 0, 128, 128}));
    // An .ico holds one icon; a resource id falls back to it.
    EXPECT_TRUE(draw_program_icon({dir / "app.ico", 1}).empty());
    EXPECT_FALSE(draw_program_icon({dir / "app.ico", -3}).empty());

    // A picture without alpha, not square: centred, opaque where drawn and
    // transparent in the margins.
    QImage wide(100, 50, QImage::Format_RGB32);
    wide.fill(QColor(10, 200, 30));
    ASSERT_TRUE(wide.save(QString::fromStdString((dir / "wide.PNG").string()), "png"));
    img = draw_program_icon({dir / "wide.PNG", 0});
    ASSERT_EQ(img.width, 64);
    EXPECT_EQ(pixel(img, 32, 32), (std::vector<std::uint8_t>{10, 200, 30, 255}));
    EXPECT_EQ(pixel(img, 32, 2), (std::vector<std::uint8_t>{0, 0, 0, 0}));

    // No reader for icons inside executables, nor for damaged files.
    test::write_file(dir / "app.exe", "MZ\x90");
    test::write_file(dir / "broken.ico", std::string("\0\0\1\0\1\0garbage", 13));
    EXPECT_TRUE(draw_program_icon({dir / "app.exe", 0}).empty());
    EXPECT_TRUE(draw_program_icon({dir / "broken.ico", 0}).empty());
    set_icon_extractor(nullptr);
}

// An icon value may name any file: one past 16 MiB is no icon file and is
// not read, though its icon would be found at its start.
TEST(QtIconExtractor, AFilePastItsBoundGivesNoIcon) {
    test::TempDir dir;
    const std::string ico = test::make_ico({test::solid_ico_picture(32, 0, 255, 0, 255)});
    QtIconExtractor qt;
    set_icon_extractor(&qt);
    test::write_file(dir / "app.ico", ico + std::string((16u << 20) - ico.size(), '\0'));
    EXPECT_FALSE(draw_program_icon({dir / "app.ico", 0}).empty()) << "at the bound";
    test::write_file(dir / "app.ico", ico + std::string((16u << 20) - ico.size() + 1, '\0'));
    EXPECT_TRUE(draw_program_icon({dir / "app.ico", 0}).empty());
    set_icon_extractor(nullptr);
}

}  // namespace
}  // namespace brenvo
