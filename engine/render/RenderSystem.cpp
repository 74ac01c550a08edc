#include "engine/render/RenderSystem.h"

#include <algorithm>
#include <cmath>
#include <system_error>

#include <cairo.h>

#include "engine/core/Assert.h"
#include "engine/core/Log.h"
#include "engine/platform/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/Sprite.h"
#include "engine/render/WindowManager.h"

namespace engine {
namespace {
RenderSystem* currentSystem = nullptr;

constexpr Color DefaultBackground = Color::Hex(0x1E1E28);
// Textures of sprites that are still alive but have not been drawn for this many frames are
// let go; they come back on the next use.
constexpr uint64_t IdleTextureFrames = 600;

Uint8 Channel(float v) { return static_cast<Uint8>(std::lround(Clamp01(v) * 255.0f)); }

// Whether a quad's picture runs sideways on screen: its u axis vertical and v horizontal.
bool QuarterTurned(std::span<const Vertex> q) {
    Vec2 du = q[1].position - q[0].position;  // along the picture's first edge
    Vec2 dv = q[3].position - q[0].position;
    bool uAlongEdge1 = std::abs(q[1].uv.x - q[0].uv.x) > std::abs(q[1].uv.y - q[0].uv.y);
    Vec2 uDir = uAlongEdge1 ? du : dv;
    return std::abs(uDir.x) < std::abs(uDir.y);
}

uint32_t Unpremultiply(uint32_t p) {
    uint32_t a = p >> 24;
    if (a == 0) return 0;
    if (a == 255) return p;
    auto ch = [&](int shift) { return std::min<uint32_t>(255, (((p >> shift) & 0xFF) * 255 + a / 2) / a); };
    return (a << 24) | (ch(16) << 16) | (ch(8) << 8) | ch(0);
}
}  // namespace

RenderSystem* RenderSystem::current() { return currentSystem; }

RenderSystem::RenderSystem(RenderOptions options) : options_(std::move(options)), previous_(currentSystem) {
    currentSystem = this;
    options_.width = std::max(1, options_.width);
    options_.height = std::max(1, options_.height);
    switch (options_.mode) {
        case RenderMode::None:
            Screen::SetSize(Screen::HeadlessWidth, Screen::HeadlessHeight);
            return;
        case RenderMode::Offscreen:
            // A software renderer on a plain surface needs no video driver at all.
            surface_ = SDL_CreateRGBSurfaceWithFormat(0, options_.width, options_.height, 32, SDL_PIXELFORMAT_ARGB8888);
            if (surface_) renderer_ = SDL_CreateSoftwareRenderer(surface_);
            if (!renderer_) Log::Error("Cannot create the offscreen renderer: {0}", SDL_GetError());
            break;
        case RenderMode::Windowed: {
            // Named by the user, a driver is obeyed, even one that shows nothing. Chosen by SDL,
            // a driver without a screen means there is no display: a window there would run
            // invisibly for ever.
            const bool driverNamed = SDL_getenv("SDL_VIDEODRIVER") != nullptr;
            const bool displayNamed = SDL_getenv("DISPLAY") != nullptr || SDL_getenv("WAYLAND_DISPLAY") != nullptr;
            // Without an X or Wayland display only the console's own can show anything; asking
            // the others would only have them complain.
            if (!driverNamed && !displayNamed) SDL_SetHint(SDL_HINT_VIDEODRIVER, "kmsdrm");
            if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
                // The caller tells the user in one line when there is no display at all.
                noDisplay_ = !driverNamed;
                if (!noDisplay_) Log::Error("Cannot start SDL video: {0}", SDL_GetError());
                return;
            }
            videoInitialised_ = true;
            const char* driver = SDL_GetCurrentVideoDriver();
            if (!driverNamed && driver &&
                (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0 ||
                 SDL_strcmp(driver, "evdev") == 0)) {
                noDisplay_ = true;
                return;
            }
            SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
            ScreenSizeFit size{options_.width, options_.height};
            SDL_Rect usable;
            if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0)
                size = FitWindow(options_.width, options_.height, usable.w, usable.h);
            window_ = SDL_CreateWindow(options_.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                       size.width, size.height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
            if (!window_) {
                Log::Error("Cannot open the window: {0}", SDL_GetError());
                return;
            }
            Uint32 flags = SDL_RENDERER_ACCELERATED | (options_.vsync ? SDL_RENDERER_PRESENTVSYNC : 0);
            renderer_ = SDL_CreateRenderer(window_, -1, flags);
            if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
            if (!renderer_) Log::Error("Cannot create a renderer for the window: {0}", SDL_GetError());
            break;
        }
    }
    if (!renderer_) return;
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer_, &info) == 0) {
        software_ = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
        if (options_.mode == RenderMode::Windowed) Log::Info("Drawing with SDL's {0} renderer", info.name);
    }

    // Cairo's pixels are premultiplied. Backends that can blend them as they are get them so;
    // the software renderer only knows straight alpha and gets them un-premultiplied.
    premultipliedMode_ =
        SDL_ComposeCustomBlendMode(SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD,
                                   SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD);
    if (SDL_Texture* probe = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, 1, 1)) {
        premultipliedBlend_ = SDL_SetTextureBlendMode(probe, premultipliedMode_) == 0;
        SDL_DestroyTexture(probe);
    }
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    UpdateSize();
}

RenderSystem::~RenderSystem() {
    for (auto& [id, t] : textures_)
        if (t.texture) SDL_DestroyTexture(t.texture);
    textures_.clear();
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (surface_) SDL_FreeSurface(surface_);
    if (window_) SDL_DestroyWindow(window_);
    if (videoInitialised_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    if (currentSystem == this) currentSystem = previous_;
}

ScreenSizeFit RenderSystem::FitWindow(int width, int height, int usableWidth, int usableHeight) {
    width = std::max(1, width);
    height = std::max(1, height);
    // A portrait display gets a portrait window: the game fits either shape.
    if ((usableHeight > usableWidth) != (height > width)) std::swap(width, height);
    if (width <= usableWidth && height <= usableHeight) return {width, height};
    // Too large: a size with some of the desktop still around it.
    double scale = std::min(0.9 * usableWidth / width, 0.9 * usableHeight / height);
    return {std::max(1, static_cast<int>(std::lround(width * scale))),
            std::max(1, static_cast<int>(std::lround(height * scale)))};
}

void RenderSystem::SetFullscreen(bool on) {
    if (!window_ || on == fullscreen_) return;
    if (!WindowManagerRuns(window_)) {
        CoverDisplay(on);
        UpdateSize();
        return;
    }
    // Remembered here rather than read back from the window's flags: without a window manager
    // X reports no fullscreen state, and the toggle would never turn back.
    if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0)
        fullscreen_ = on;
    else
        Log::Warning("Cannot switch fullscreen {0}: {1}", on ? "on" : "off", SDL_GetError());
    UpdateSize();
}

void RenderSystem::CoverDisplay(bool on) {
    // Nobody would grant the request: SDL would draw for the whole display into the window of
    // the old size, which shows a cropped picture. Without a window manager the window's own
    // size and place are ours to set, so the window itself covers the display, and goes back.
    if (on) {
        SDL_Rect bounds;
        if (SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(window_)), &bounds) != 0) {
            Log::Warning("Cannot switch fullscreen on: {0}", SDL_GetError());
            return;
        }
        SDL_GetWindowPosition(window_, &windowed_.x, &windowed_.y);
        SDL_GetWindowSize(window_, &windowed_.w, &windowed_.h);
        Log::Info("No window manager grants fullscreen; the window covers the display instead");
        SDL_SetWindowBordered(window_, SDL_FALSE);
        SDL_SetWindowPosition(window_, bounds.x, bounds.y);
        SDL_SetWindowSize(window_, bounds.w, bounds.h);
    } else {
        SDL_SetWindowSize(window_, windowed_.w, windowed_.h);
        SDL_SetWindowPosition(window_, windowed_.x, windowed_.y);
        SDL_SetWindowBordered(window_, SDL_TRUE);
    }
    fullscreen_ = on;
}

void RenderSystem::UpdateSize() {
    if (options_.mode == RenderMode::Offscreen && surface_) {
        width_ = surface_->w;
        height_ = surface_->h;
    } else if (renderer_) {
        int w = 0, h = 0;
        if (SDL_GetRendererOutputSize(renderer_, &w, &h) == 0 && w > 0 && h > 0) {
            width_ = w;
            height_ = h;
        }
    }
    if (width_ > 0 && height_ > 0) Screen::SetSize(width_, height_);
}

void RenderSystem::Render() {
    if (options_.mode == RenderMode::None || !renderer_) return;
    DrawFrame();
}

void RenderSystem::DrawFrame() {
    if (!renderer_) return;
    UpdateSize();
    ++frame_;

    Camera* camera = Camera::main();
    Color bg = camera ? camera->backgroundColor : DefaultBackground;
    SDL_SetRenderDrawColor(renderer_, Channel(bg.r), Channel(bg.g), Channel(bg.b), 255);
    SDL_RenderClear(renderer_);

    float size = camera ? camera->orthographicSize : 5.0f;
    Affine2 view =
        camera ? camera->WorldToPixels(width_, height_) : Camera::WorldToPixels({0, 0}, 5.0f, width_, height_);
    float ppu = static_cast<float>(height_) / (2.0f * std::max(size, 1e-6f));

    std::vector<Renderer*> world, screen;
    for (Renderer* r : Renderer::All()) {
        if (!r->IsVisible()) continue;
        (r->space() == RenderSpace::World ? world : screen).push_back(r);
    }
    // The registry is in creation order, so a stable sort leaves ties in that order.
    auto bySorting = [](const Renderer* a, const Renderer* b) { return a->sortingOrder < b->sortingOrder; };
    std::stable_sort(world.begin(), world.end(), bySorting);
    std::stable_sort(screen.begin(), screen.end(), bySorting);

    RenderContext worldContext{*this, view, ppu};
    for (Renderer* r : world) r->Draw(worldContext);
    RenderContext screenContext{*this, Affine2{}, 1.0f};
    for (Renderer* r : screen) r->Draw(screenContext);

    SDL_RenderPresent(renderer_);
    if (frame_ % 60 == 0) PruneTextures();
}

SDL_Texture* RenderSystem::TextureFor(const std::shared_ptr<const Sprite>& sprite) {
    auto it = textures_.find(sprite->id());
    if (it != textures_.end()) {
        it->second.lastFrame = frame_;
        return it->second.texture;
    }
    SDL_Texture* tex = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, sprite->width(),
                                         sprite->height());
    if (!tex) {
        // Remembered as failed, so that a picture too large for the backend is reported once,
        // not every frame.
        Log::Error("Cannot make a {0}x{1} texture: {2}", sprite->width(), sprite->height(), SDL_GetError());
        textures_[sprite->id()] = CachedTexture{sprite, nullptr, frame_};
        return nullptr;
    }
    const void* data = sprite->pixels().data();
    std::vector<uint32_t> straight;
    if (premultipliedBlend_) {
        SDL_SetTextureBlendMode(tex, premultipliedMode_);
    } else {
        straight.resize(sprite->pixels().size());
        std::transform(sprite->pixels().begin(), sprite->pixels().end(), straight.begin(), Unpremultiply);
        data = straight.data();
        SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
    }
    SDL_UpdateTexture(tex, nullptr, data, sprite->width() * 4);
    SDL_SetTextureScaleMode(tex, SDL_ScaleModeLinear);
    textures_[sprite->id()] = CachedTexture{sprite, tex, frame_};
    return tex;
}

void RenderSystem::PruneTextures() {
    for (auto it = textures_.begin(); it != textures_.end();) {
        if (it->second.sprite.expired() || frame_ - it->second.lastFrame > IdleTextureFrames) {
            if (it->second.texture) SDL_DestroyTexture(it->second.texture);
            it = textures_.erase(it);
        } else {
            ++it;
        }
    }
}

void RenderSystem::DrawTriangles(const std::shared_ptr<const Sprite>& sprite, std::span<const Vertex> vertices,
                                 std::span<const int> indices) {
    // Every mesh is built by the engine's own renderers: an index outside its vertices is a fault
    // in the one that built it. The release build still draws nothing of such a mesh.
    ORB_EXPECTS(std::all_of(indices.begin(), indices.end(),
                            [&](int i) { return i >= 0 && static_cast<size_t>(i) < vertices.size(); }),
                "triangle index outside the mesh's vertices");
    if (!renderer_ || vertices.empty() || indices.empty()) return;
    SDL_Texture* tex = sprite ? TextureFor(sprite) : nullptr;
    if (sprite && !tex) return;
    // A premultiplied texture needs its tint premultiplied as well.
    bool premultiply = tex && premultipliedBlend_;
    scratch_.resize(vertices.size());
    for (size_t i = 0; i < vertices.size(); ++i) {
        const Vertex& v = vertices[i];
        float k = premultiply ? Clamp01(v.color.a) : 1.0f;
        scratch_[i].position = {v.position.x, v.position.y};
        scratch_[i].color = {Channel(v.color.r * k), Channel(v.color.g * k), Channel(v.color.b * k),
                             Channel(v.color.a)};
        scratch_[i].tex_coord = {v.uv.x, v.uv.y};
    }
    for (int index : indices)
        if (index < 0 || static_cast<size_t>(index) >= vertices.size()) return;
    if (software_ && tex && vertices.size() == 4 && indices.size() == 6 && QuarterTurned(vertices)) {
        // SDL's software renderer turns a textured quad that is an upright rectangle into a
        // plain copy, which can mirror but not turn the picture: a quarter-turned sprite would
        // be drawn unturned. Four triangles about the centre do not look like such a quad.
        SDL_Vertex centre;
        centre.position = {(scratch_[0].position.x + scratch_[2].position.x) / 2,
                           (scratch_[0].position.y + scratch_[2].position.y) / 2};
        centre.tex_coord = {(scratch_[0].tex_coord.x + scratch_[2].tex_coord.x) / 2,
                            (scratch_[0].tex_coord.y + scratch_[2].tex_coord.y) / 2};
        centre.color = scratch_[0].color;
        scratch_.push_back(centre);
        static constexpr int fan[12] = {0, 1, 4, 1, 2, 4, 2, 3, 4, 3, 0, 4};
        SDL_RenderGeometry(renderer_, tex, scratch_.data(), 5, fan, 12);
        return;
    }
    SDL_RenderGeometry(renderer_, tex, scratch_.data(), static_cast<int>(scratch_.size()), indices.data(),
                       static_cast<int>(indices.size()));
}

Color RenderSystem::PixelAt(int x, int y) const {
    if (!surface_ || x < 0 || y < 0 || x >= surface_->w || y >= surface_->h) return {0, 0, 0, 0};
    SDL_LockSurface(surface_);
    uint32_t p = *reinterpret_cast<const uint32_t*>(static_cast<const unsigned char*>(surface_->pixels) +
                                                    y * surface_->pitch + x * 4);
    SDL_UnlockSurface(surface_);
    return {((p >> 16) & 0xFF) / 255.0f, ((p >> 8) & 0xFF) / 255.0f, (p & 0xFF) / 255.0f, (p >> 24) / 255.0f};
}

std::vector<uint8_t> RenderSystem::PixelsRgb() const {
    if (!surface_) return {};
    const int w = surface_->w, h = surface_->h;
    std::vector<uint8_t> out(static_cast<size_t>(w) * static_cast<size_t>(h) * 3);
    SDL_LockSurface(surface_);
    uint8_t* to = out.data();
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const unsigned char*>(surface_->pixels) +
                                                            y * surface_->pitch);
        for (int x = 0; x < w; ++x) {
            const uint32_t p = row[x];
            *to++ = static_cast<uint8_t>(p >> 16);
            *to++ = static_cast<uint8_t>(p >> 8);
            *to++ = static_cast<uint8_t>(p);
        }
    }
    SDL_UnlockSurface(surface_);
    return out;
}

bool RenderSystem::SavePng(const std::filesystem::path& path) const {
    if (!surface_) {
        Log::Error("Only an offscreen renderer can save its frame");
        return false;
    }
    int w = surface_->w, h = surface_->h;
    cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    if (cairo_surface_status(out) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(out);
        return false;
    }
    cairo_surface_flush(out);
    unsigned char* dst = cairo_image_surface_get_data(out);
    int dstStride = cairo_image_surface_get_stride(out);
    SDL_LockSurface(surface_);
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const unsigned char*>(surface_->pixels) +
                                                            y * surface_->pitch);
        auto* drow = reinterpret_cast<uint32_t*>(dst + y * dstStride);
        for (int x = 0; x < w; ++x) drow[x] = row[x] | 0xFF000000u;
    }
    SDL_UnlockSurface(surface_);
    cairo_surface_mark_dirty(out);
    // Written beside the target and renamed, so a reader never sees half a picture.
    std::filesystem::path temp = path;
    temp += ".part";
    cairo_status_t status = cairo_surface_write_to_png(out, temp.string().c_str());
    cairo_surface_destroy(out);
    std::error_code ec;
    if (status == CAIRO_STATUS_SUCCESS) std::filesystem::rename(temp, path, ec);
    if (status != CAIRO_STATUS_SUCCESS || ec) {
        std::filesystem::remove(temp, ec);
        Log::Error("Cannot write {0}", path.string());
        return false;
    }
    return true;
}

}  // namespace engine
