#pragma once
// A live "Main" scene (and a "Menu") with the advertising controller and its dialogs, on the
// desktop's simulated host, whose record of calls shows what reached the host. The state guard
// puts the module's globals back.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/ads/AdEmpty.h"
#include "game/ads/DesktopHost.h"
#include "tests/support/AdsTestSupport.h"

namespace adstest {

using namespace engine;
using game::AdEmpty;

class AdsFixture : public ::testing::Test {
protected:
    // Call first in a test (or its fixture) to start the scene with a host of these options.
    void StartScene(game::DesktopHostOptions options = {}, const std::string& scene = "Main") {
        host_ = std::make_shared<game::DesktopHost>(options);
        HostBridge::SetHost(host_);
        auto build = [this](Scene& s) {
            ads_ = test::AddAdvertising(s);
            if (extra_) extra_(s);
        };
        scenes_.Register("Main", build);
        scenes_.Register("Menu", build);
        scenes_.Load(scene);
    }
    std::vector<std::string> TakeCalls() {
        std::vector<std::string> calls(host_->Calls().begin() + static_cast<long>(seen_), host_->Calls().end());
        seen_ = host_->Calls().size();
        return calls;
    }
    Engine& Eng() { return scenes_.Engine(); }
    GameObject* Dialog(const char* name) {
        return &ads_->transform().Find(std::string("CustomCanvas/Panel/") + name)->gameObject();
    }
    Button* DialogButton(const char* dialog, const char* button) {
        return Dialog(dialog)->transform().Find(button)->gameObject().GetComponent<Button>();
    }

    test::TempFolder folder_;
    test::AdsStateGuard guard_{folder_.Path()};
    LogCapture log_;
    std::shared_ptr<game::DesktopHost> host_;
    std::function<void(Scene&)> extra_;
    test::AdsScenes scenes_;
    AdEmpty* ads_ = nullptr;
    size_t seen_ = 0;
};

}  // namespace adstest
