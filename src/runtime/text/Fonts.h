#pragma once

#include <filesystem>
#include <string>
#include <string_view>

typedef struct _PangoFontMap PangoFontMap;
typedef struct _PangoContext PangoContext;
typedef struct _PangoFontDescription PangoFontDescription;
typedef struct _PangoLayout PangoLayout;

namespace halvane::runtime {

struct TextFormat;

// The app's fonts, registered under the app's own names on a private fontconfig configuration that
// keeps the system's rules and fonts, so emoji and scripts the app fonts lack fall back to system
// fonts at the text's size.
class Fonts {
public:
    static constexpr std::string_view HALVANE = "Halvane";              // Open Sans
    static constexpr std::string_view MINIMAL = "Minimal";              // Comfortaa Light
    static constexpr std::string_view QUICKSAND_BOLD = "Quicksand Bold";  // Quicksand Bold
    static constexpr std::string_view QUICKSAND_BOOK = "Quicksand Book";  // Quicksand Regular

    // Registers the font files of fontsDir. Only the first call in a process has an effect; any
    // thread may make it. Missing files leave their name on the system's nearest family.
    static void init(const std::filesystem::path& fontsDir = defaultFontsDir());
    static std::filesystem::path defaultFontsDir();

    // The font map every layout uses (initialises with the default directory on first use).
    static PangoFontMap* fontMap();
    // The shared layout context. Text is laid out on the event thread only.
    static PangoContext* context();
    // A new description for the format (pixel size); the caller frees it.
    static PangoFontDescription* createDescription(const TextFormat& format);
    // A new layout in the shared context with the format's font and alignment; the caller unrefs it.
    static PangoLayout* createLayout(const TextFormat& format);

    // The file of the font that the name resolves to, for diagnostics and tests.
    static std::filesystem::path resolveFile(std::string_view fontName, bool bold = false);
};

}  // namespace halvane::runtime
