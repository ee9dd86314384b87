/*
 * Reads a blurhash, a short base-83 text, and paints the blurred picture it describes. readHeader
 * checks the whole text, and decode relies on that when it unpacks the digits without further
 * checks. The colours become cosine weights in linear light, which are summed for each pixel and
 * turned back into sRGB.
 */
#include "runtime/pixels/Blurhash.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace halvane::runtime::blurhash {
namespace {

constexpr std::string_view DIGITS =
    "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz#$%*+,-.:;=?@[]^_{|}~";
constexpr int MAX_SIDE = 256;

// The first digit weighs most: "10" is 83. Callers pass at most four digits, and 83^4 is about 47
// million, which fits an int.
std::optional<int> decode83(std::string_view text) {
    int value = 0;
    for (char c : text) {
        const auto digit = DIGITS.find(c);
        if (digit == std::string_view::npos) return std::nullopt;
        value = value * 83 + static_cast<int>(digit);
    }
    return value;
}

double sRGBToLinear(int value) {
    const double v = value / 255.0;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

int linearToSRGB(double value) {
    // The sum of cosines can leave 0 to 1, so it is clamped before the conversion.
    const double v = std::clamp(value, 0.0, 1.0);
    const double s = v <= 0.0031308 ? v * 12.92 : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
    return static_cast<int>(std::lround(s * 255));
}

// Undoes a square-root coding while keeping the sign: -1/3 becomes -1/9.
double signedSquare(double value) { return std::copysign(value * value, value); }

}  // namespace

std::optional<Header> readHeader(std::string_view hash) {
    if (hash.size() < 6) return std::nullopt;
    const auto size = decode83(hash.substr(0, 1));
    if (!size) return std::nullopt;
    Header header;
    // One digit holds both counts: 'L' is 21, so 21 % 9 + 1 gives 4 across and 21 / 9 + 1 gives 3
    // down.
    header.componentsX = *size % 9 + 1;
    header.componentsY = *size / 9 + 1;
    // One digit of size, one of maximum, four of average colour and two for each other component
    // make 4 + 2 * count: 28 characters for a 4 x 3 grid.
    if (hash.size() != 4 + 2 * static_cast<std::size_t>(header.componentsX * header.componentsY)) return std::nullopt;
    // After this check decode83 cannot return nothing for a part of this hash, so its results are
    // dereferenced directly.
    if (hash.find_first_not_of(DIGITS) != std::string_view::npos) return std::nullopt;
    header.averageColor = static_cast<std::uint32_t>(*decode83(hash.substr(2, 4)));
    return header;
}

Bitmap decode(std::string_view hash, int width, int height, double punch) {
    const auto header = readHeader(hash);
    if (!header || width < 1 || height < 1 || width > MAX_SIDE || height > MAX_SIDE) return {};
    const int countX = header->componentsX, countY = header->componentsY;
    // The digit, 0 to 82, gives 1/166 to 1/2 as the scale of the weights other than the average. A
    // negative punch counts as 0 and leaves a flat average colour.
    const double maximum = (*decode83(hash.substr(1, 1)) + 1) / 166.0 * std::max(punch, 0.0);

    std::vector<std::array<double, 3>> colors(static_cast<std::size_t>(countX * countY));
    const std::uint32_t dc = header->averageColor;
    colors[0] = {sRGBToLinear(int(dc >> 16) & 0xFF), sRGBToLinear(int(dc >> 8) & 0xFF), sRGBToLinear(int(dc) & 0xFF)};
    for (std::size_t i = 1; i < colors.size(); ++i) {
        const int value = *decode83(hash.substr(4 + i * 2, 2));
        // Three base-19 digits, one for each of red, green and blue, with 9 as zero: 3429 is 9 *
        // 361 + 9 * 19 + 9, so it adds no colour.
        colors[i] = {signedSquare((value / (19 * 19) - 9) / 9.0) * maximum,
                     signedSquare((value / 19 % 19 - 9) / 9.0) * maximum,
                     signedSquare((value % 19 - 9) / 9.0) * maximum};
    }

    // cos(π·x·i / width) for every column and component, and the same for rows.
    std::vector<double> cosX(static_cast<std::size_t>(width * countX)), cosY(static_cast<std::size_t>(height * countY));
    // Worked out once per column and row, so the pixel loop below only multiplies and adds.
    for (int x = 0; x < width; ++x)
        for (int i = 0; i < countX; ++i) cosX[std::size_t(x * countX + i)] = std::cos(M_PI * x * i / width);
    for (int y = 0; y < height; ++y)
        for (int j = 0; j < countY; ++j) cosY[std::size_t(y * countY + j)] = std::cos(M_PI * y * j / height);

    Bitmap bitmap(width, height, 0xFF000000);
    std::uint8_t* row = bitmap.data();
    // Steps by the stride in bytes, which Cairo may make larger than width * 4.
    for (int y = 0; y < height; ++y, row += bitmap.stride()) {
        auto* pixel = reinterpret_cast<std::uint32_t*>(row);
        for (int x = 0; x < width; ++x) {
            double r = 0, g = 0, b = 0;
            for (int j = 0; j < countY; ++j) {
                for (int i = 0; i < countX; ++i) {
                    const double basis = cosX[std::size_t(x * countX + i)] * cosY[std::size_t(y * countY + j)];
                    // Row by row, as in the hash; entry 0 has a basis of 1 everywhere and so gives
                    // the average colour.
                    const auto& color = colors[std::size_t(i + j * countX)];
                    r += color[0] * basis;
                    g += color[1] * basis;
                    b += color[2] * basis;
                }
            }
            // Opaque, so premultiplied and plain are the same.
            pixel[x] = 0xFF000000u | std::uint32_t(linearToSRGB(r)) << 16 | std::uint32_t(linearToSRGB(g)) << 8 |
                       std::uint32_t(linearToSRGB(b));
        }
    }
    bitmap.markDirty();
    return bitmap;
}

}  // namespace halvane::runtime::blurhash
