/*
 * Picks one installed font with fontconfig and turns UTF-8 text into pixel sizes or white sprites
 * with SDL_ttf. The search runs at the first use and TheFont keeps its result. Measure and
 * Rasterize both ask the shared OpenFonts for a font of the wanted size, which starts SDL_ttf and
 * opens the file only when needed. An empty path, a failed start or a failed open gives a null
 * font, which they turn into a zero size or a null sprite.
 */
#include "engine/render/Font.h"

#include <algorithm>
#include <map>

#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include "engine/core/Log.h"

namespace engine {
namespace {
constexpr FcChar32 ChineseProbe = 0x4E2D;  // 中
constexpr int MaximumPixelSize = 1024;
constexpr size_t MaximumOpenSizes = 16;

struct FontFile {
    std::string path;
    int index = 0;
};

FontFile FindFont() {
    FontFile found;
    // A configuration of our own, let go once the file is found: fontconfig's global one is
    // never freed, and only the path is needed.
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (!config) return found;
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif:lang=zh-cn"));
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    // FcFalse keeps the full sorted list, including fonts that add no new characters, so the loop
    // below can test each candidate itself.
    FcFontSet* set = FcFontSort(config, pattern, FcFalse, nullptr, &result);
    // The best match that really has both scripts; fontconfig would hand back a Latin-only
    // font without complaint.
    for (int i = 0; set && i < set->nfont && found.path.empty(); ++i) {
        FcPattern* font = set->fonts[i];
        FcCharSet* chars = nullptr;
        FcChar8* file = nullptr;
        if (FcPatternGetCharSet(font, FC_CHARSET, 0, &chars) != FcResultMatch) continue;
        if (!FcCharSetHasChar(chars, ChineseProbe) || !FcCharSetHasChar(chars, 'A')) continue;
        if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch) continue;
        // The string belongs to the pattern, which goes away with the set below, so it is copied
        // here. A filled path also ends the loop.
        found.path = reinterpret_cast<const char*>(file);
        int index = 0;
        if (FcPatternGetInteger(font, FC_INDEX, 0, &index) == FcResultMatch) found.index = index;
    }
    if (set) FcFontSetDestroy(set);
    FcPatternDestroy(pattern);
    FcConfigDestroy(config);
    return found;
}

const FontFile& TheFont() {
    static const FontFile file = [] {
        FontFile f = FindFont();
        if (f.path.empty()) Log::Error("No installed font covers Chinese text; text will not be drawn");
        return f;
    }();
    return file;
}

// SDL_ttf's fonts by pixel size, closed before SDL_ttf shuts down at exit.
class OpenFonts {
public:
    ~OpenFonts() {
        for (auto& [size, font] : fonts_) TTF_CloseFont(font);
        if (initialised_) TTF_Quit();
    }
    TTF_Font* Get(int pixelSize) {
        if (TheFont().path.empty()) return nullptr;
        // Clamped before the lookup, so sizes outside the range share an entry: 0 uses the font of
        // 1, and 5000 that of 1024.
        pixelSize = std::clamp(pixelSize, 1, MaximumPixelSize);
        if (auto it = fonts_.find(pixelSize); it != fonts_.end()) return it->second;
        if (!initialised_) {
            if (TTF_Init() != 0) {
                Log::Error("Cannot start the font library: {0}", TTF_GetError());
                return nullptr;
            }
            initialised_ = true;
        }
        // A 17th size closes the 16 open ones and starts afresh. A pointer from Get is therefore
        // good only until the next call and must not be kept.
        if (fonts_.size() >= MaximumOpenSizes) {
            for (auto& [size, font] : fonts_) TTF_CloseFont(font);
            fonts_.clear();
        }
        TTF_Font* font = TTF_OpenFontIndex(TheFont().path.c_str(), pixelSize, TheFont().index);
        if (!font) {
            Log::Error("Cannot open font {0}: {1}", TheFont().path, TTF_GetError());
            return nullptr;
        }
        fonts_[pixelSize] = font;
        return font;
    }

private:
    bool initialised_ = false;
    std::map<int, TTF_Font*> fonts_;
};

OpenFonts& Fonts() {
    static OpenFonts fonts;
    return fonts;
}
}  // namespace

const std::string& Font::Path() { return TheFont().path; }

Vec2 Font::Measure(const std::string& utf8, int pixelSize) {
    TTF_Font* font = Fonts().Get(pixelSize);
    if (!font || utf8.empty()) return {};
    int w = 0, h = 0;
    if (TTF_SizeUTF8(font, utf8.c_str(), &w, &h) != 0) return {};
    return {static_cast<float>(w), static_cast<float>(h)};
}

std::shared_ptr<Sprite> Font::Rasterize(const std::string& utf8, int pixelSize, float lineHeight, Vec2 pivot) {
    if (utf8.empty()) return nullptr;
    TTF_Font* font = Fonts().Get(pixelSize);
    if (!font) return nullptr;
    // The same clamp as in Get, so that the scale below matches the size really opened: 2048 at
    // lineHeight 1 gives 1024 pixels per unit, where the unclamped value would draw the text at
    // half its height.
    pixelSize = std::clamp(pixelSize, 1, MaximumPixelSize);
    // The alignment is a setting of the shared font, so it is set before each rendering rather
    // than left from the previous text.
    TTF_SetFontWrappedAlign(font, pivot.x <= 0.0f   ? TTF_WRAPPED_ALIGN_LEFT
                                  : pivot.x >= 1.0f ? TTF_WRAPPED_ALIGN_RIGHT
                                                    : TTF_WRAPPED_ALIGN_CENTER);
    // Wrapped rendering with no width limit breaks lines only at '\n'.
    SDL_Surface* text = TTF_RenderUTF8_Blended_Wrapped(font, utf8.c_str(), SDL_Color{255, 255, 255, 255}, 0);
    if (!text) return nullptr;
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(text, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(text);
    if (!argb) return nullptr;
    int w = argb->w, h = argb->h;
    std::vector<uint32_t> pixels(static_cast<size_t>(w) * static_cast<size_t>(h));
    SDL_LockSurface(argb);
    for (int y = 0; y < h; ++y) {
        const auto* row =
            reinterpret_cast<const uint32_t*>(static_cast<const unsigned char*>(argb->pixels) + y * argb->pitch);
        for (int x = 0; x < w; ++x) {
            uint32_t a = row[x] >> 24;
            // White, premultiplied: every channel is the coverage.
            pixels[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)] =
                (a << 24) | (a << 16) | (a << 8) | a;
        }
    }
    SDL_UnlockSurface(argb);
    SDL_FreeSurface(argb);
    // For example, 48 pixels at lineHeight 0.5 give 96 pixels per unit, so the em is 48 / 96 = 0.5
    // units tall. The lower bound keeps a zero lineHeight from dividing by zero.
    float ppu = static_cast<float>(pixelSize) / std::max(lineHeight, 1e-4f);
    return Sprite::FromPixels(w, h, ppu, std::move(pixels), pivot);
}

}  // namespace engine
