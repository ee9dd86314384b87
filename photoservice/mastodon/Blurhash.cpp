/*
 * Condenses RGB rows into a 28-character text that a client can draw as a blurred preview. The
 * pixels are converted to linear light and weighed against 4 × 3 cosine patterns. The results are
 * written as base 83 digits: one for the component counts, one for the largest strength, four for
 * the average colour and two for each of the other 11 components.
 */
#include "photoservice/mastodon/Blurhash.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace halvane::photoservice::mastodon {

namespace {
constexpr char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz#$%*+,-.:;=?@[]^_{|}~";

// Writes a fixed number of digits, highest first, padded with zeros. For 100 in two digits, 100 /
// 83 = 1 and the rest is 17, so "1H" is added. A value of 83^length or more would lose its high
// digits.
void base83(std::string& out, int value, int length) {
    for (int i = 1; i <= length; ++i) {
        int digit = value;
        for (int j = 0; j < length - i; ++j) digit /= 83;
        out.push_back(kDigits[digit % 83]);
    }
}

double toLinear(int value) {
    static const auto table = [] {
        std::array<double, 256> values{};
        for (int i = 0; i < 256; ++i) {
            double v = i / 255.0;
            values[i] = v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        }
        return values;
    }();
    return table[value & 255];
}

int toSrgb(double value) {
    double v = std::clamp(value, 0.0, 1.0);
    return static_cast<int>(std::lround(v <= 0.0031308 ? v * 12.92 * 255 : (1.055 * std::pow(v, 1 / 2.4) - 0.055) * 255));
}

// The root gives weak components more of the few steps available. The sign is put back afterwards,
// since a negative number has no real root.
double signedRoot(double value) { return std::copysign(std::sqrt(std::fabs(value)), value); }
}  // namespace

std::string blurhash(const std::vector<std::uint8_t>& rgb, int width, int height) {
    constexpr int kX = 4, kY = 3;
    // The cast widens the product before it is multiplied, so a large picture does not overflow
    // int.
    if (width <= 0 || height <= 0 || rgb.size() < static_cast<std::size_t>(width) * height * 3) return {};
    double factors[kY][kX][3] = {};
    for (int j = 0; j < kY; ++j) {
        for (int i = 0; i < kX; ++i) {
            double sum[3] = {0, 0, 0};
            for (int y = 0; y < height; ++y) {
                double row = std::cos(M_PI * j * y / height);
                for (int x = 0; x < width; ++x) {
                    double basis = std::cos(M_PI * i * x / width) * row;
                    const auto* pixel = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
                    for (int c = 0; c < 3; ++c) sum[c] += basis * toLinear(pixel[c]);
                }
            }
            double scale = (i == 0 && j == 0 ? 1.0 : 2.0) / (static_cast<double>(width) * height);
            for (int c = 0; c < 3; ++c) factors[j][i][c] = sum[c] * scale;
        }
    }
    std::string out;
    // 3 + 2 * 9 = 21, so each hash starts with "L".
    base83(out, (kX - 1) + (kY - 1) * 9, 1);
    double maximum = 0;
    for (int j = 0; j < kY; ++j)
        for (int i = 0; i < kX; ++i)
            if (i || j)
                for (double f : factors[j][i]) maximum = std::max(maximum, std::fabs(f));
    // A largest strength of 0.25 gives 41 and a divisor of 42 / 166, just above 0.25, which keeps
    // the ratios below within 1. A flat picture gives 0 and a divisor of 1 / 166, so nothing is
    // divided by zero.
    int quantisedMaximum = std::clamp(static_cast<int>(std::floor(maximum * 166 - 0.5)), 0, 82);
    double maximumValue = (quantisedMaximum + 1) / 166.0;
    base83(out, quantisedMaximum, 1);
    const auto& dc = factors[0][0];
    // The 24 bits of colour fit, as 83^4 is above 47 million.
    base83(out, (toSrgb(dc[0]) << 16) + (toSrgb(dc[1]) << 8) + toSrgb(dc[2]), 4);
    for (int j = 0; j < kY; ++j) {
        for (int i = 0; i < kX; ++i) {
            if (!i && !j) continue;
            int q[3];
            for (int c = 0; c < 3; ++c)
                q[c] = std::clamp(static_cast<int>(std::floor(signedRoot(factors[j][i][c] / maximumValue) * 9 + 9.5)), 0, 18);
            // Each channel is 0 to 18, with 9 standing for zero. 19^3 = 6859 values fit into two
            // digits, which hold 83^2 = 6889.
            base83(out, q[0] * 19 * 19 + q[1] * 19 + q[2], 2);
        }
    }
    return out;
}

}  // namespace halvane::photoservice::mastodon
