#pragma once
// Names for the cases of a parameterised test that stay the same from run to run (GoogleTest would
// print the bytes of the case, pointers included) and that say which case failed.
#include <cctype>
#include <cstddef>
#include <string>
#include <string_view>

namespace halvane::test {

// The case's position and a readable hint: letters and digits kept, any other run of characters
// one '_', at most 40 characters. The position keeps two cases with the same hint apart.
inline std::string caseName(std::size_t index, std::string_view hint) {
    std::string name = "Case" + std::to_string(index);
    bool gap = true;
    for (unsigned char c : hint) {
        if (name.size() >= 40) break;
        if (std::isalnum(c)) {
            if (gap) name += '_';
            name += static_cast<char>(c);
            gap = false;
        } else {
            gap = true;
        }
    }
    return name;
}

}  // namespace halvane::test
