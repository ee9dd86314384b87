/*
 * Sets up one Pango font map for the process on its own fontconfig configuration, and makes font
 * descriptions and layouts for it. createConfig() loads the system configuration, adds rules that
 * turn the app's font names into real families, and loads the shipped files. createLayout()
 * reaches context(), which reaches fontMap(), which calls init(), so each step sets up what it
 * needs. An init() with another directory must therefore come before any of these, or the default
 * directory is already in place.
 */
#include "runtime/text/Fonts.h"

#include "runtime/core/Log.h"
#include "runtime/text/TextFormat.h"

#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include <mutex>
#include <system_error>

namespace halvane::runtime {
namespace {

struct AppFont {
    std::string_view name;
    const char* file;
    const char* family;
    int weight;  // fontconfig weight forced on the pattern, or -1 to keep the requested one
};

// Each row becomes one rule in aliasRules(). The rules run in order on the same request, so a name
// equal to an earlier row's family would be rewritten twice. The two Quicksand rows share a family
// and are told apart by weight and file. A weight of -1 lets the bold flag of a TextFormat
// through; the other rows override it.
constexpr AppFont APP_FONTS[] = {
    {Fonts::HALVANE, "OpenSans-Regular.ttf", "Open Sans", -1},
    {Fonts::MINIMAL, "Comfortaa-Light.ttf", "Comfortaa", FC_WEIGHT_LIGHT},
    {Fonts::QUICKSAND_BOLD, "Quicksand-Bold.ttf", "Quicksand", FC_WEIGHT_BOLD},
    {Fonts::QUICKSAND_BOOK, "Quicksand-Regular.ttf", "Quicksand", FC_WEIGHT_REGULAR},
};

// Names and paths go into XML text. A folder name with a bare ampersand would make the rules
// document malformed, and every app name would lose its rule, not just one.
std::string xmlEscaped(std::string_view text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

// Each app name becomes its family, and is tied to the shipped file so that another copy of the
// family on the system cannot take its place.
std::string aliasRules(const std::filesystem::path& fontsDir) {
    std::string xml = "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n";
    for (const AppFont& font : APP_FONTS) {
        // A "pattern" match edits the request before a font is chosen. Strong binding makes the
        // family outrank the language when fontconfig compares candidates.
        xml += "<match target=\"pattern\"><test name=\"family\"><string>";
        xml += xmlEscaped(font.name);
        xml += "</string></test><edit name=\"family\" mode=\"assign\" binding=\"strong\"><string>";
        xml += xmlEscaped(font.family);
        xml += "</string></edit>";
        if (font.weight >= 0) {
            xml += "<edit name=\"weight\" mode=\"assign\" binding=\"strong\"><int>" +
                   std::to_string(font.weight) + "</int></edit>";
        }
        std::filesystem::path file = fontsDir / font.file;
        std::error_code error;
        // With an error code, exists() does not throw. When the file is missing only this edit is
        // left out, so the name still maps to its family if the system has a copy.
        if (std::filesystem::exists(file, error)) {
            xml += "<edit name=\"file\" mode=\"assign\" binding=\"strong\"><string>" +
                   xmlEscaped(file.string()) + "</string></edit>";
        }
        xml += "</match>\n";
    }
    xml += "</fontconfig>\n";
    return xml;
}

FcConfig* createConfig(const std::filesystem::path& fontsDir) {
    // The system configuration brings the fallback fonts and the rules that scale bitmap colour
    // emoji to the requested size.
    FcConfig* config = FcInitLoadConfigAndFonts();
    // Without a usable system configuration, an empty one still carries the app's rules and fonts,
    // but no system fallback fonts.
    if (!config) config = FcConfigCreate();
    // An interval of 0 turns off fontconfig's periodic check for changed configuration and fonts.
    FcConfigSetRescanInterval(config, 0);
    std::string rules = aliasRules(fontsDir);
    if (!FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(rules.c_str()), FcTrue)) {
        log::warning("Fonts: the font name rules were not accepted");
    }
    std::error_code error;
    // The error code turns a missing folder into an empty loop and the warning below, instead of
    // an exception.
    for (const auto& entry : std::filesystem::directory_iterator(fontsDir, error)) {
        auto extension = entry.path().extension();
        // The comparison is case-sensitive: "a.ttf" is loaded, "a.TTF" is passed over.
        if (extension != ".ttf" && extension != ".otf" && extension != ".ttc") continue;
        if (!FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>(entry.path().c_str()))) {
            log::warning("Fonts: cannot load " + entry.path().string());
        }
    }
    if (error) log::warning("Fonts: no font directory at " + fontsDir.string());
    return config;
}

// Two flags, because the map can be set up without the context: init() and fontMap() touch only
// the first.
struct FontState {
    std::once_flag initOnce;
    std::once_flag contextOnce;
    PangoFontMap* fontMap = nullptr;
    PangoContext* context = nullptr;
};

// Lives for the whole process: layouts may be made until exit.
FontState& state() {
    static FontState* fontState = new FontState();
    return *fontState;
}

}  // namespace

std::filesystem::path Fonts::defaultFontsDir() { return std::filesystem::path(HALVANE_ASSETS_DIR) / "fonts"; }

void Fonts::init(const std::filesystem::path& fontsDir) {
    FontState& s = state();
    // Threads that arrive during the first call wait until it ends. If it throws, the flag stays
    // unset and the next call tries again.
    std::call_once(s.initOnce, [&] {
        FcConfig* config = createConfig(fontsDir);
        // The FreeType kind is backed by fontconfig, which the PANGO_FC_FONT_MAP cast on the next
        // line requires.
        s.fontMap = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
        pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(s.fontMap), config);
        FcConfigDestroy(config);  // the font map holds its own reference
    });
}

PangoFontMap* Fonts::fontMap() {
    init();
    return state().fontMap;
}

PangoContext* Fonts::context() {
    FontState& s = state();
    PangoFontMap* map = fontMap();
    std::call_once(s.contextOnce, [&] {
        s.context = pango_font_map_create_context(map);
        cairo_font_options_t* options = cairo_font_options_create();
        // Text ends up in textures that may be scaled or turned: grey antialiasing, whole-pixel
        // advances so that glyph cells line up in the atlas.
        cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
        pango_cairo_context_set_font_options(s.context, options);
        // Pango has copied the options, so this set can be freed.
        cairo_font_options_destroy(options);
    });
    return s.context;
}

PangoFontDescription* Fonts::createDescription(const TextFormat& format) {
    PangoFontDescription* description = pango_font_description_new();
    // Pango copies the family name, so the description may outlive the format.
    pango_font_description_set_family(description, format.font.c_str());
    // An absolute size is in device units, not points, so the resolution does not scale it. With
    // PANGO_SCALE at 1024, size 20 becomes 20480.
    pango_font_description_set_absolute_size(description, format.size * PANGO_SCALE);
    pango_font_description_set_weight(description, format.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    return description;
}

PangoLayout* Fonts::createLayout(const TextFormat& format) {
    PangoLayout* layout = pango_layout_new(context());
    PangoFontDescription* description = createDescription(format);
    pango_layout_set_font_description(layout, description);
    // The layout keeps its own copy of the description.
    pango_font_description_free(description);
    switch (format.align) {
        case TextFormat::Align::Left: pango_layout_set_alignment(layout, PANGO_ALIGN_LEFT); break;
        case TextFormat::Align::Center: pango_layout_set_alignment(layout, PANGO_ALIGN_CENTER); break;
        case TextFormat::Align::Right: pango_layout_set_alignment(layout, PANGO_ALIGN_RIGHT); break;
    }
    return layout;
}

// Builds its request with createDescription(), as createLayout() does, so the same name rules
// apply. The path stays empty when no font loads or its pattern names no file.
std::filesystem::path Fonts::resolveFile(std::string_view fontName, bool bold) {
    TextFormat format;
    format.font = std::string(fontName);
    format.size = 20;
    format.bold = bold;
    PangoFontDescription* description = createDescription(format);
    PangoFont* font = pango_font_map_load_font(fontMap(), context(), description);
    pango_font_description_free(description);
    std::filesystem::path path;
    if (font && PANGO_IS_FC_FONT(font)) {
        FcChar8* file = nullptr;
        if (FcPatternGetString(pango_fc_font_get_pattern(PANGO_FC_FONT(font)), FC_FILE, 0, &file) == FcResultMatch) {
            path = reinterpret_cast<const char*>(file);
        }
    }
    // Released only after the path is copied, because the file string belongs to the font's
    // pattern.
    if (font) g_object_unref(font);
    return path;
}

}  // namespace halvane::runtime
