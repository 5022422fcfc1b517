// books_gen: draws the background picture (resources/books.bmp) and the application icon
// (resources/torvane.png).
//   books_gen <resources folder> [--preview <folder>]
// --preview also writes books-preview.png, the 8-bit picture as it will be shown, scaled 3x.

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tools/generators/AppIcon.h"
#include "tools/generators/BitmapFile.h"
#include "tools/generators/BooksScene.h"
#include "tools/generators/PaletteQuantizer.h"
#include "tools/generators/PngFile.h"

using namespace torvane;
using namespace torvane::gen;

namespace {

// Entry 12 is the colour of panel pixels no frame has painted yet; the IMG decoder relies on it.
constexpr int kUnpaintedEntry = 12;
constexpr TRgb8 kUnpaintedColour = {41, 74, 32};
// Entries 192..255 belong to the panel colours; the picture's own pixels use 0..191.
constexpr int kPictureColours = 192;

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

bool WritePreview(const std::string& path, const std::vector<uint8_t>& indices,
                  const std::vector<TRgb8>& palette, int zoom) {
    const int w = kBooksWidth * zoom, h = kBooksHeight * zoom;
    std::vector<uint8_t> rgb;
    rgb.reserve(static_cast<size_t>(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const TRgb8& c =
                palette[indices[static_cast<size_t>(y / zoom) * kBooksWidth + x / zoom]];
            rgb.insert(rgb.end(), c.begin(), c.end());
        }
    return WritePng(path, w, h, 3, rgb);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 && !(argc == 4 && std::string(argv[2]) == "--preview")) {
        std::fprintf(stderr, "usage: books_gen <resources folder> [--preview <folder>]\n");
        return 2;
    }
    const std::string folder = argv[1];

    const std::vector<TRgb> scene = PaintBooksScene().Resolve();
    TPaletteQuantizer quantizer(kPictureColours);
    quantizer.Fix(kUnpaintedEntry, kUnpaintedColour);
    const std::vector<TRgb8> palette = quantizer.Build(scene);
    const std::vector<uint8_t> indices =
        TPaletteQuantizer::Dither(scene, kBooksWidth, kBooksHeight, palette, 0.8f);

    const std::vector<uint8_t> bitmap = EncodeBitmap8(
        kBooksWidth, kBooksHeight, indices, palette,
        {static_cast<uint16_t>(kPanelLeft), static_cast<uint16_t>(kPanelTop)}, kPictureColours);
    if (!WriteFile(folder + "/books.bmp", bitmap)) {
        std::fprintf(stderr, "books_gen: cannot write %s/books.bmp\n", folder.c_str());
        return 1;
    }
    if (!WritePng(folder + "/torvane.png", kAppIconSize, kAppIconSize, 4, PaintAppIcon())) {
        std::fprintf(stderr, "books_gen: cannot write %s/torvane.png\n", folder.c_str());
        return 1;
    }
    if (argc == 4 &&
        !WritePreview(std::string(argv[3]) + "/books-preview.png", indices, palette, 3)) {
        std::fprintf(stderr, "books_gen: cannot write the preview\n");
        return 1;
    }
    std::printf("books.bmp: %zu bytes, %d colours; torvane.png: %dx%d\n", bitmap.size(),
                kPictureColours, kAppIconSize, kAppIconSize);
    return 0;
}
