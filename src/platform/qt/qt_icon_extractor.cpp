#include "platform/qt/qt_icon_extractor.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <algorithm>
#include <string>

#include "platform/file_io.h"

namespace brenvo {
namespace {

// An .ico file names how many entries it holds; a damaged one may claim
// thousands. Icons have a handful.
constexpr int kMaxIcoEntries = 32;

std::string lower_extension(const std::filesystem::path& file) {
    std::string ext = file.extension().string();
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return ext;
}

// What an entry is, as far as choosing one goes.
struct EntryLook {
    int side = 0;  // the shorter side
    bool alpha = false;
    int depth = 0;
};

EntryLook look_of(QSize size, QImage::Format format) {
    const QPixelFormat pf = QImage::toPixelFormat(format);
    return {std::min(size.width(), size.height()), pf.alphaUsage() == QPixelFormat::UsesAlpha,
            static_cast<int>(pf.bitsPerPixel())};
}

// Whether `a` fits size x size better than `b`: the smallest entry that is at
// least that large, else the largest; at equal size the one with an alpha
// channel, then the deeper one.
bool fits_better(const EntryLook& a, const EntryLook& b, int size) {
    const bool big_a = a.side >= size, big_b = b.side >= size;
    if (big_a != big_b) return big_a;
    if (a.side != b.side) return big_a ? a.side < b.side : a.side > b.side;
    if (a.alpha != b.alpha) return a.alpha;
    return a.depth > b.depth;
}

QImage read_picture(const std::filesystem::path& file, const QByteArray& format, int size) {
    // Read once, no more than an icon file takes, and decoded from those
    // bytes: an icon value may name any file, a huge one too.
    const fs::WholeFileRead bytes = fs::read_whole_file(file, kIconFileMaxBytes);
    if (!bytes.bytes) return {};
    QByteArray data = QByteArray::fromStdString(*bytes.bytes);
    QBuffer buffer(&data);
    if (!buffer.open(QIODevice::ReadOnly)) return {};
    QImageReader reader(&buffer, format);
    reader.setAutoDetectImageFormat(false);
    if (!reader.canRead()) return {};
    const int count = std::clamp(reader.imageCount(), 1, kMaxIcoEntries);
    if (count == 1) return reader.read();
    // The entries' headers tell their sizes; only the chosen one is decoded.
    int best = -1;
    EntryLook best_look;
    for (int i = 0; i < count; ++i) {
        if (!reader.jumpToImage(i)) break;
        const QSize s = reader.size();
        if (!s.isValid()) continue;
        const EntryLook look = look_of(s, reader.imageFormat());
        if (best < 0 || fits_better(look, best_look, size)) best = i, best_look = look;
    }
    if (best < 0 || !reader.jumpToImage(best)) return {};
    return reader.read();
}

class QtIcon : public ExtractedIcon {
public:
    explicit QtIcon(QImage image) : image_(std::move(image)) {}

    bool draw(std::span<std::uint8_t> bgra, int size) const override {
        if (size <= 0 || bgra.size() < static_cast<std::size_t>(size) * static_cast<std::size_t>(size) * 4)
            return false;
        const bool alpha = image_.hasAlphaChannel();
        QImage scaled = image_.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                            .convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        if (scaled.isNull()) return false;
        // A picture that is not square is centred, as the shell centres it.
        const int ox = (size - scaled.width()) / 2, oy = (size - scaled.height()) / 2;
        for (int y = 0; y < scaled.height(); ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(scaled.constScanLine(y));
            for (int x = 0; x < scaled.width(); ++x) {
                std::uint8_t* px = bgra.data() + (static_cast<std::size_t>(oy + y) * size + ox + x) * 4;
                const QRgb p = line[x];
                const unsigned src[3] = {static_cast<unsigned>(qBlue(p)), static_cast<unsigned>(qGreen(p)),
                                         static_cast<unsigned>(qRed(p))};
                if (!alpha) {
                    for (int c = 0; c < 3; ++c) px[c] = static_cast<std::uint8_t>(src[c]);
                    continue;
                }
                // Source over, colours not premultiplied; every sum scaled by 255.
                const unsigned sa = static_cast<unsigned>(qAlpha(p)), da = px[3];
                const unsigned keep = da * (255 - sa);
                const unsigned total = sa * 255 + keep;
                if (total == 0) {
                    px[0] = px[1] = px[2] = px[3] = 0;
                    continue;
                }
                for (int c = 0; c < 3; ++c)
                    px[c] = static_cast<std::uint8_t>((src[c] * sa * 255 + px[c] * keep + total / 2) / total);
                px[3] = static_cast<std::uint8_t>((total + 127) / 255);
            }
        }
        return true;
    }

private:
    QImage image_;
};

}  // namespace

std::unique_ptr<ExtractedIcon> QtIconExtractor::extract(const std::filesystem::path& file, std::int32_t index,
                                                        int size) {
    // A picture file holds one icon; it has no resource ids either.
    if (index != 0 || size <= 0) return nullptr;
    const std::string ext = lower_extension(file);
    QByteArray format;
    if (ext == ".ico")
        format = "ico";
    else if (ext == ".png")
        format = "png";
    else if (ext == ".bmp")
        format = "bmp";
    else
        return nullptr;
    QImage image = read_picture(file, format, size);
    if (image.isNull()) return nullptr;
    return std::make_unique<QtIcon>(std::move(image));
}

}  // namespace brenvo
