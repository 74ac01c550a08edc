// What a run could not save: the first failure in one line, whatever the log says; the files
// still lost at the end decide the exit code, and a later good save of a file makes it good.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/settings/SaveLedger.h"

namespace {

using game::SaveLedger;

class SaveLedgerTest : public ::testing::Test {
protected:
    SaveLedgerTest() {
        SaveLedger::Reset();
        SaveLedger::SetReporter([this](std::string_view line) { lines_.emplace_back(line); });
    }
    ~SaveLedgerTest() override {
        SaveLedger::SetReporter(nullptr);
        SaveLedger::Reset();
    }
    std::vector<std::string> lines_;
};

TEST_F(SaveLedgerTest, TheFirstFailureIsOneLineAndEachFileIsLostUntilItsNextGoodSave) {
    using Paths = std::vector<std::filesystem::path>;
    SaveLedger::Saved("/data/config.json");
    EXPECT_TRUE(SaveLedger::Lost().empty());
    SaveLedger::Failed("/data/profile.json", "cannot create /data: Not a directory");
    SaveLedger::Failed("/data/prefs.json", "cannot create /data: Not a directory");
    SaveLedger::Failed("/data/profile.json", "again");
    EXPECT_EQ(lines_, std::vector<std::string>{"orbmerge: cannot save profile.json in /data: cannot create /data: Not "
                                               "a directory"});
    EXPECT_EQ(SaveLedger::Lost(), (Paths{"/data/profile.json", "/data/prefs.json"}));
    SaveLedger::Saved("/data/profile.json");
    EXPECT_EQ(SaveLedger::Lost(), Paths{"/data/prefs.json"});
    SaveLedger::Saved("/data/prefs.json");
    EXPECT_TRUE(SaveLedger::Lost().empty());
    SaveLedger::Failed("/data/prefs.json", "later");
    EXPECT_EQ(lines_.size(), 1u) << "one line a run";
    EXPECT_EQ(SaveLedger::Lost(), Paths{"/data/prefs.json"});
}

}  // namespace
