#include "content/ServerLink.h"

#include <algorithm>
#include <cmath>

#include "content/PlayField.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/platform/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "game/instructions/InputController.h"
#include "game/playfield/FruitCollision.h"
#include "game/playfield/PlayerController.h"
#include "game/socket/InstructionReader.h"
#include "game/socket/JsonWriter.h"
#include "game/socket/LockstepController.h"
#include "game/socket/SocketController.h"

namespace content {
namespace {

// The offscreen renderer that draws the frames clients ask for, on the server's object: made
// at the first request, it outlives restarts (its textures stay made) and goes with the server.
class FrameRenderer : public engine::Component {
public:
    std::unique_ptr<engine::RenderSystem> render;
};

// A whole number from 1 to 4096, as a request's size.
std::optional<int> Dimension(const game::InstructionArgument& argument) {
    std::optional<float> value = argument.ToSingle();
    if (!value || !(*value >= 1 && *value <= 4096) || std::floor(*value) != *value) return std::nullopt;
    return static_cast<int>(*value);
}

}  // namespace

void ServerLink::Start() {
    game::InputController* input = Input.Get();
    if (!input) return;
    input->OnForward.Add(this, &ServerLink::Forward);
    if (auto* server = game::SocketController::Instance()) {
        server->On(input, &game::InputController::InitializeInstruction);
        server->OnOpenEvent.Add(this, &ServerLink::OnOpen);
        engine::Ref<ServerLink> self = this;
        server->TakeRequest = [self](const game::SocketMessage& message) {
            ServerLink* link = self.Get();
            return link && link->TakeRequest(message);
        };
        if (auto* lockstep = server->gameObject().GetComponent<game::LockstepController>()) lockstep->Input = input;
        registered_ = input;
    }
}

void ServerLink::OnOpen(const std::shared_ptr<game::SocketConnection>& connection) {
    auto* server = game::SocketController::Instance();
    game::InputController* input = Input.Get();
    if (!server || !input) return;
    if (auto* lockstep = server->gameObject().GetComponent<game::LockstepController>()) {
        // The batch under way (perhaps one this client's arrival began) ends with the state.
        if (lockstep->OnClientOpened() || lockstep->running()) return;
    }
    // Outside lock-step the state goes to the newly opened connection alone, and nothing is sent
    // when Snapshot yields no value.
    if (!StateOnConnect) return;
    if (auto snapshot = input->Snapshot()) server->Send(connection, *snapshot);
}

void ServerLink::OnDestroy() {
    if (game::InputController* input = Input.Get()) input->OnForward.Remove(this, &ServerLink::Forward);
    if (!registered_) return;
    if (auto* server = game::SocketController::Instance()) {
        server->Remove(registered_, &game::InputController::InitializeInstruction);
        server->OnOpenEvent.Remove(this, &ServerLink::OnOpen);
        server->TakeRequest = nullptr;
    }
    registered_ = nullptr;
}

void ServerLink::Forward(const game::BaseEvent& event) {
    if (auto* server = game::SocketController::Instance()) server->Broadcast(event);
}

bool ServerLink::TakeRequest(const game::SocketMessage& message) {
    // A request is short: a longer text is not read twice (a flood of large texts costs the
    // frame what it did before requests).
    if (message.Data.size() > MaxRequestLength) return false;
    // Only a request as the whole message; inside a tree the same codes do nothing.
    std::optional<game::Instruction> request = game::ParseInstruction(message.Data);
    if (!request) return false;
    auto* server = game::SocketController::Instance();
    if (!server) return false;
    switch (request->OpCode()) {
        case game::InstructionOpCode::Frame: {
            const auto& arguments = request->Arguments();
            std::optional<int> width, height;
            if (arguments.size() >= 2) {
                width = Dimension(arguments[0]);
                height = Dimension(arguments[1]);
            }
            if (!width || !height || int64_t{*width} * *height * 3 > MaxFrameBytes) {
                // Answered all the same, with nothing, so that a client that waits for its frame
                // does not wait for ever.
                engine::Log::Error("Frame request refused: {0} is not a width and a height of at most {1} bytes",
                                   message.Data, MaxFrameBytes);
                server->SendBinary(message.Connection, {});
            } else {
                server->SendBinary(message.Connection, Frame(*width, *height));
            }
            return true;
        }
        case game::InstructionOpCode::Geometry:
            server->SendText(message.Connection, Geometry());
            return true;
        default:
            return false;
    }
}

std::vector<uint8_t> ServerLink::Frame(int width, int height) {
    auto* server = game::SocketController::Instance();
    if (!server) return {};
    // Drawn at the screen's own shape (a headless screen is 16:9), at least as large as asked in
    // both directions, then scaled to the size asked: the picture is the screen the game shows.
    const int screenWidth = engine::Screen::width(), screenHeight = engine::Screen::height();
    const double aspect = static_cast<double>(screenWidth) / std::max(1, screenHeight);
    int drawWidth = std::max(width, static_cast<int>(std::ceil(height * aspect)));
    int drawHeight = std::max(height, static_cast<int>(std::lround(drawWidth / aspect)));
    auto* holder = server->gameObject().GetComponent<FrameRenderer>();
    if (!holder) holder = server->gameObject().AddComponent<FrameRenderer>();
    engine::RenderSystem* render = holder->render.get();
    if (!render || render->width() != drawWidth || render->height() != drawHeight) {
        holder->render = std::make_unique<engine::RenderSystem>(
            engine::RenderOptions{engine::RenderMode::Offscreen, "frame", drawWidth, drawHeight});
        render = holder->render.get();
    }
    render->DrawFrame();
    // The target takes the screen's size while it draws; the game's screen is the one it had.
    engine::Screen::SetSize(screenWidth, screenHeight);
    std::vector<uint8_t> drawn = render->PixelsRgb();
    if (drawn.empty()) return std::vector<uint8_t>(static_cast<size_t>(width) * height * 3, 0);
    if (drawWidth == width && drawHeight == height) return drawn;
    // Each pixel the mean of the drawn pixels under it.
    std::vector<uint8_t> out(static_cast<size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y) {
        const int y0 = y * drawHeight / height, y1 = std::max(y0 + 1, (y + 1) * drawHeight / height);
        for (int x = 0; x < width; ++x) {
            const int x0 = x * drawWidth / width, x1 = std::max(x0 + 1, (x + 1) * drawWidth / width);
            uint32_t sum[3] = {0, 0, 0};
            for (int sy = y0; sy < y1; ++sy)
                for (int sx = x0; sx < x1; ++sx)
                    for (int c = 0; c < 3; ++c) sum[c] += drawn[(static_cast<size_t>(sy) * drawWidth + sx) * 3 + c];
            const uint32_t n = static_cast<uint32_t>((y1 - y0) * (x1 - x0));
            for (int c = 0; c < 3; ++c)
                out[(static_cast<size_t>(y) * width + x) * 3 + c] = static_cast<uint8_t>((sum[c] + n / 2) / n);
        }
    }
    return out;
}

std::string ServerLink::Geometry() const {
    using L = PlayFieldLayout;
    game::InputController* input = Input.Get();
    game::PlayerController* player = input ? input->Player.Get() : nullptr;
    const float speed = player ? player->SpeedFactor : 7.0f;
    const float travel = speed * engine::Time::FixedDeltaTime;
    game::JsonWriter w;
    w.BeginObject().Key("Geometry").BeginObject();
    w.Key("StepSeconds").Single(engine::Time::FixedDeltaTime);
    // The dropper: full speed, travel per physics step at full speed, and where it stops. Its
    // drive is cut at the first step that finds it at or beyond the limit, so it stands up to
    // one step's travel past it.
    w.Key("DropperSpeed").Single(speed);
    w.Key("DropperTravelPerStep").Single(travel);
    w.Key("DropperLimit").Single(game::PlayerController::Limit);
    w.Key("DropperReach").Single(game::PlayerController::Limit + travel);
    // The held orb's height: where the orb in the hand is now; null with the hand empty.
    game::FruitCollision* held =
        player && player->FruitState == game::FruitState::Available ? player->Fruit.Get() : nullptr;
    w.Key("HandY");
    if (held)
        w.Single(held->transform().position().y);
    else
        w.Null();
    w.Key("WallInnerX").Single(L::InnerHalfWidth);
    w.Key("FloorY").Single(L::FloorY);
    w.Key("LossLineY").Single(L::LossLineY);
    // The view a frame shows: the main camera's centre and half height, and the screen's shape.
    engine::Camera* camera = engine::Camera::main();
    const engine::Vec3 centre = camera ? camera->transform().position() : engine::Vec3{};
    w.Key("View").BeginObject();
    w.Key("X").Single(centre.x).Key("Y").Single(centre.y);
    w.Key("HalfHeight").Single(camera ? camera->orthographicSize : 5.0f);
    w.Key("Width").Int(engine::Screen::width()).Key("Height").Int(engine::Screen::height());
    w.EndObject();
    w.EndObject().EndObject();
    return w.Take();
}

}  // namespace content
