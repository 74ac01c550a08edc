#pragma once
// Draws the visible renderers once per frame (the engine's Render hook):
//   Windowed   an SDL window (resizable, opened at a size that fits its display, fullscreen on
//              request) with an SDL renderer that waits for vsync; the screen is the window's
//              drawable size and the camera's view fits it. Without any display (no X or Wayland
//              server, and no video driver named in SDL_VIDEODRIVER) nothing opens: noDisplay()
//   Offscreen  a software renderer into a surface of a given size, for tests; SavePng writes
//              the last frame
//   None       headless: draws nothing, opens no window; the screen is a virtual 1920 x 1080
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <SDL.h>

#include "engine/core/Engine.h"
#include "engine/render/Renderer.h"

namespace engine {

enum class RenderMode { None, Windowed, Offscreen };

struct ScreenSizeFit {
    int width = 0;
    int height = 0;
};

struct RenderOptions {
    RenderMode mode = RenderMode::None;
    std::string title = "orbmerge";
    int width = 1280;  // window's first size (shrunk to fit the display), or the offscreen target's size
    int height = 720;
    bool vsync = true;
};

class RenderSystem : public System, public Painter {
public:
    explicit RenderSystem(RenderOptions options = {});
    ~RenderSystem() override;
    RenderSystem(const RenderSystem&) = delete;
    RenderSystem& operator=(const RenderSystem&) = delete;

    // The render system of the running application, if any.
    static RenderSystem* current();

    RenderMode mode() const { return options_.mode; }
    // False when the backend could not be set up (then nothing is drawn; the reason was logged).
    bool ok() const { return mode() == RenderMode::None || renderer_ != nullptr; }
    SDL_Window* window() const { return window_; }
    // True when a window was asked for and there is no display to put it on.
    bool noDisplay() const { return noDisplay_; }

    // Fullscreen at the desktop's resolution, or back to the window it was. Without a window
    // manager to grant it, the window itself is moved and sized to cover the display.
    bool fullscreen() const { return fullscreen_; }
    void SetFullscreen(bool on);
    void ToggleFullscreen() { SetFullscreen(!fullscreen()); }

    // The window's first size for a display's usable area: the requested shape turned to the
    // display's orientation, as large as asked when that fits, else shrunk to 90 % of the area.
    static ScreenSizeFit FitWindow(int width, int height, int usableWidth, int usableHeight);

    void Render() override;
    // Draws one frame now, outside the engine's frame (tests, screenshots).
    void DrawFrame();

    // The last frame of an offscreen target, straight RGBA. Windowed and None have no pixels.
    Color PixelAt(int x, int y) const;  // origin top left
    // The whole last frame of an offscreen target: width*height*3 bytes of RGB, row-major from
    // the top row; empty for the other modes.
    std::vector<uint8_t> PixelsRgb() const;
    bool SavePng(const std::filesystem::path& path) const;

    // Painter.
    int width() const override { return width_; }
    int height() const override { return height_; }
    void DrawTriangles(const std::shared_ptr<const Sprite>& sprite, std::span<const Vertex> vertices,
                       std::span<const int> indices) override;

    size_t CachedTextureCount() const { return textures_.size(); }

private:
    struct CachedTexture {
        std::weak_ptr<const Sprite> sprite;
        SDL_Texture* texture = nullptr;
        uint64_t lastFrame = 0;
    };
    SDL_Texture* TextureFor(const std::shared_ptr<const Sprite>& sprite);
    void PruneTextures();
    void UpdateSize();
    void CoverDisplay(bool on);

    RenderOptions options_;
    bool videoInitialised_ = false;
    bool noDisplay_ = false;
    bool fullscreen_ = false;
    SDL_Rect windowed_{0, 0, 0, 0};  // the window's place before it covered the display itself
    SDL_Window* window_ = nullptr;
    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    bool software_ = false;
    bool premultipliedBlend_ = false;  // the backend takes premultiplied textures as they are
    SDL_BlendMode premultipliedMode_ = SDL_BLENDMODE_BLEND;
    int width_ = 0, height_ = 0;
    uint64_t frame_ = 0;
    std::unordered_map<uint64_t, CachedTexture> textures_;
    std::vector<SDL_Vertex> scratch_;
    RenderSystem* previous_ = nullptr;
};

}  // namespace engine
