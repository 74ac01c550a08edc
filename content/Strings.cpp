/*
 * Supplies the game's texts in two languages and settles which of them the player reads.
 * RegisterStrings hands both tables to the engine's localization and then selects a locale: the
 * one named in the language file if it is on offer, else the preferred one. SaveChosenLanguage
 * writes that same file, so a choice made in one run is found by RegisterStrings in the next.
 * Shown and LocaleChanged work on the result, translating texts that the rules hand over and
 * telling code when the locale has moved. The selection itself lives in engine::Localization and
 * not here, so RegisterStrings has to come before the others.
 */
#include "content/Strings.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/Log.h"
#include "engine/platform/Localization.h"
#include "engine/platform/Platform.h"
#include "game/settings/AtomicFile.h"
#include "game/settings/SaveLedger.h"

namespace content {
namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

// The keys are looked up by name from code, so renaming one means changing its users and the
// Chinese table too. Words in braces, such as {name}, are placeholders and stay untranslated. The
// blanks at the end of LooseScore, LooseHighscore and FieldBest are part of the text. The tables
// are built during static initialization, so RegisterStrings must not be called from another
// source file's static initializer, which could run first and find them empty.
const Entries English = {
    {"Title", "Orb Merge"},
    {"Subtitle", "Drop. Touch. Merge."},
    {"Play", "Play"},
    {"HowToPlay", "How to play"},
    {"Settings", "Settings"},
    {"Credits", "Credits"},
    {"Exit", "Exit"},
    {"Language", "Language: {language}"},
    {"SwapHint", "Q / E or the shoulder buttons"},
    {"Unlocked", "New character unlocked: {name}!"},
    {"NewBest", "New best score!"},

    {"SettingsTitle", "Settings"},
    {"MasterVolume", "Master volume"},
    {"MusicVolume", "Music"},
    {"SoundVolume", "Sound effects"},
    {"Tutorial", "Show the tutorial"},
    {"Socket", "Bot API server (127.0.0.1:3141)"},
    {"SocketHint", "Can be changed on the title screen only"},
    {"Highlight", "Highlight orbs that can merge"},
    {"Dropline", "Show the drop line"},
    {"MouseControl", "Mouse and touch control"},
    {"MouseDrag", "Drag"},
    {"MouseFollow", "Follow"},
    {"HorizontalDropVelocity", "Keep sideways speed on drop"},
    {"Apply", "Apply"},
    {"Cancel", "Cancel"},

    {"PauseTitle", "Paused"},
    {"Continue", "Continue"},
    {"Restart", "Restart"},
    {"ReturnTitle", "Title screen"},

    {"LooseTitle", "Game over"},
    {"LooseScore", "Score: "},
    {"LooseHighscore", "Best: "},

    {"FieldScore", "SCORE"},
    {"FieldBest", "BEST "},
    {"FieldNext", "NEXT"},
    {"FieldReady", "READY!"},

    {"TutorialTitle", "How to play"},
    {"TutorialMouse", "Move the mouse, click to drop"},
    {"TutorialDrag", "Drag, let go to drop"},
    {"TutorialKeys", "Arrow keys or A / D move"},
    {"TutorialSpace", "Space drops"},
    {"TutorialText",
     "Two equal orbs that touch merge into the next, bigger one.\n"
     "Merges fill the energy bar; when it is full, press E (or the X button) for your ability.\n"
     "Keep the orbs below the line at the top of the jar! Esc pauses. A game pad works too: "
     "the left stick moves, A drops."},
    {"TutorialOk", "Got it"},
    {"TutorialNeverAgain", "Don't show again"},

    {"CreditsTitle", "Credits"},
    {"CreditsIntro", "Orb Merge is built on these free projects. Thank you!"},
    {"Close", "Close"},

    {"Privacy", "Privacy"},
    {"PrivacyTitle", "Privacy information"},
    {"PrivacyIntro", "What this game stores, asks for and shares"},
    {"PermissionList", "Permissions"},
    {"PersonalInfo", "Personal information collected"},
    {"InfoList", "Information shared with third parties"},
    {"Back", "Back"},
    {"RewardDialogTitle", "Watch a video?"},
    {"LoopDialogTitle", "A gift for you"},
    {"LoopDialogText", "Watch a short video for a surprise."},
    {"WatchVideo", "Watch"},
    {"NoThanks", "No, thanks"},
    {"ChestTitle", "Treasure chest"},
    {"ChestHint", "Tap quickly to open it!"},
    {"ChestTap", "Tap!"},
    {"ChestOpened", "The chest is open"},
    {"ChestOk", "OK"},
    {"ToolShuffle", "Shuffle"},
    {"ToolLocked", "Unlock: video"},
    {"ToolCleanHalf", "Clear half"},
    {"ToolCleanLow", "Clear small"},
    {"SimulatedHost", "A stand-in for the publisher's advertisement (desktop host)"},
    {"CloseAd", "✕"},

    {"CharacterZandri", "Zandri"},
    {"CharacterEvilZandri", "Evil Zandri"},
    {"UnlockEvilZandri", "Make a level-11 orb with Zandri to unlock"},
    {"ChestReward", "You unlocked a new tool!"},
    {"VideoUnlock", "Watch a video to unlock it."},
};

// Carries the same keys as the English table, in the same order, which makes a gap easy to spot. A
// text added to one table needs its partner in the other.
const Entries Chinese = {
    {"Title", "合成球球"},
    {"Subtitle", "投下 · 碰撞 · 合成"},
    {"Play", "开始游戏"},
    {"HowToPlay", "玩法说明"},
    {"Settings", "设置"},
    {"Credits", "鸣谢"},
    {"Exit", "退出"},
    {"Language", "语言: {language}"},
    {"SwapHint", "Q / E 或肩键切换角色"},
    {"Unlocked", "解锁新角色：{name}！"},
    {"NewBest", "新纪录！"},

    {"SettingsTitle", "设置"},
    {"MasterVolume", "总音量"},
    {"MusicVolume", "音乐"},
    {"SoundVolume", "音效"},
    {"Tutorial", "显示教程"},
    {"Socket", "机器人接口服务 (127.0.0.1:3141)"},
    {"SocketHint", "只能在标题画面更改"},
    {"Highlight", "高亮可以合成的球"},
    {"Dropline", "显示下落辅助线"},
    {"MouseControl", "鼠标和触屏操作"},
    {"MouseDrag", "拖动"},
    {"MouseFollow", "跟随"},
    {"HorizontalDropVelocity", "投下时保留水平速度"},
    {"Apply", "应用"},
    {"Cancel", "取消"},

    {"PauseTitle", "暂停"},
    {"Continue", "继续游戏"},
    {"Restart", "重新开始"},
    {"ReturnTitle", "返回标题"},

    {"LooseTitle", "游戏结束"},
    {"LooseScore", "分数: "},
    {"LooseHighscore", "最高分: "},

    {"FieldScore", "分数"},
    {"FieldBest", "最高分 "},
    {"FieldNext", "下一个"},
    {"FieldReady", "技能就绪"},

    {"TutorialTitle", "玩法说明"},
    {"TutorialMouse", "移动鼠标，点击投下"},
    {"TutorialDrag", "按住左右拖动，松开投下"},
    {"TutorialKeys", "方向键或 A / D 键移动"},
    {"TutorialSpace", "空格键投下"},
    {"TutorialText",
     "两个相同的球碰到一起，会合成更大的下一级球。\n"
     "合成会充能；能量条充满后，按 E 键（或手柄 X 键）使用能力。\n"
     "别让球堆到罐子顶部的线上方！按 Esc 键暂停。也可以用手柄：左摇杆移动，A 键投下。"},
    {"TutorialOk", "知道了"},
    {"TutorialNeverAgain", "不再显示"},

    {"CreditsTitle", "鸣谢"},
    {"CreditsIntro", "合成球球使用了以下自由软件项目，谢谢！"},
    {"Close", "关闭"},

    {"Privacy", "隐私"},
    {"PrivacyTitle", "隐私信息"},
    {"PrivacyIntro", "本游戏保存、申请和共享的内容"},
    {"PermissionList", "权限清单"},
    {"PersonalInfo", "个人信息收集"},
    {"InfoList", "第三方共享个人信息清单"},
    {"Back", "返回"},
    {"RewardDialogTitle", "看个视频？"},
    {"LoopDialogTitle", "送你一份礼物"},
    {"LoopDialogText", "看一段短视频，领取惊喜。"},
    {"WatchVideo", "观看"},
    {"NoThanks", "不用了"},
    {"ChestTitle", "宝箱"},
    {"ChestHint", "快速点击打开宝箱！"},
    {"ChestTap", "点击！"},
    {"ChestOpened", "宝箱打开了"},
    {"ChestOk", "好的"},
    {"ToolShuffle", "打乱"},
    {"ToolLocked", "看视频解锁"},
    {"ToolCleanHalf", "清除一半"},
    {"ToolCleanLow", "清除小球"},
    {"SimulatedHost", "发行商广告的替身（桌面宿主模拟）"},
    {"CloseAd", "✕"},

    {"CharacterZandri", "赞德里"},
    {"CharacterEvilZandri", "邪恶赞德里"},
    {"UnlockEvilZandri", "用赞德里合成一个 11 级球即可解锁"},
    {"ChestReward", "恭喜你解锁新功能"},
    {"VideoUnlock", "观看视频解锁"},
};

// The texts that the game's rules fix and hand to a text view, and the entries the player
// reads for them.
const std::pair<std::string_view, const char*> Fixed[] = {
    {"Zandri", "CharacterZandri"},
    {"EvilZandri", "CharacterEvilZandri"},
    {"恭喜你解锁新功能", "ChestReward"},
    {"观看视频解锁", "VideoUnlock"},
};

}  // namespace

void RegisterStrings() {
    // Once per run, and again after the localization was reset (tests).
    if (!engine::Localization::FindLocale("en")) {
        // The guard above takes "en" as the sign that everything is registered, so that code has
        // to stay in this list; without it, each call would add the tables again. The codes are
        // also what the language file stores: if one is renamed, a file holding the old code is no
        // longer recognized and is moved aside. A further language needs its locale here and its
        // own AddEntries call below.
        engine::Localization::SetAvailableLocales({{"en", "English"}, {"zh-Hans", "简体中文"}});
        engine::Localization::AddEntries(StringTable, "en", English);
        engine::Localization::AddEntries(StringTable, "zh-Hans", Chinese);
    }
    // Reading the file again here would replace a language picked during this run with the one
    // stored earlier.
    if (engine::Localization::SelectedLocale()) return;
    const std::filesystem::path path = engine::Platform::PersistentDataPath() / LanguageFile;
    // With an error code, exists does not throw. A failed query returns false and is treated like
    // a missing file, so the start goes on with the preferred language.
    std::error_code ec;
    if (std::filesystem::exists(path, ec)) {
        std::string error;
        std::optional<std::string> saved = game::ReadWholeFile(path, 64, error);
        if (saved) {
            // Written by us, but the file is outside input all the same: only a locale we offer counts.
            std::string code = *saved;
            // SaveChosenLanguage ends the code with a newline, so "zh-Hans\n" has to become
            // "zh-Hans" before the lookup. The lambda takes an unsigned char because isspace is
            // undefined for negative values, which bytes above 127 would give where char is
            // signed.
            code.erase(std::remove_if(code.begin(), code.end(), [](unsigned char c) { return std::isspace(c); }),
                       code.end());
            if (const engine::Locale* locale = engine::Localization::FindLocale(code)) {
                engine::Localization::SetSelectedLocale(*locale);
                return;
            }
            // A file of nothing but blanks sets no error here: there is no choice in it worth
            // keeping, so it stays where it is and can be overwritten. A code such as "fr" does
            // set one and leads to the move below.
            if (!code.empty()) error = "it names no language this version offers";
        }
        // A file that cannot be used is kept under another name, as the profile is, so that the
        // next choice of language does not replace it.
        if (!error.empty()) {
            std::string asideError;
            // Once moved, the file is gone from its usual path, so the next run does not warn
            // again. If the move fails, that is only logged, and the game still starts with a
            // language.
            if (auto aside = game::MoveAside(path, "unreadable", asideError))
                engine::Log::Warning("The chosen language in {0} could not be read ({1}); it was kept as {2}.",
                                     path.string(), error, aside->string());
            else
                engine::Log::Warning("The chosen language in {0} could not be read ({1}) nor kept aside ({2}).",
                                     path.string(), error, asideError);
        }
    }
    // Reached when there is no file, or when it is unreadable, blank or names an unknown code. The
    // result is not written to the file, so until the player's choice is saved, each run asks for
    // the preferred locale afresh.
    engine::Localization::SelectPreferredLocale();
}

void SaveChosenLanguage() {
    auto locale = engine::Localization::SelectedLocale();
    // Without a selected locale there is nothing to store, and an earlier file keeps its content.
    if (!locale) return;
    const std::filesystem::path path = engine::Platform::PersistentDataPath() / LanguageFile;
    std::string error;
    // The newline added here is stripped again by RegisterStrings. Both outcomes are reported to
    // the ledger under the same path; a failure is not returned to the caller, and the language
    // stays selected for the current run.
    if (game::WriteFileAtomically(path, locale->code + "\n", error)) {
        game::SaveLedger::Saved(path);
        return;
    }
    engine::Log::Warning("Cannot keep the chosen language: {0}", error);
    game::SaveLedger::Failed(path, error);
}

std::string Shown(const std::string& fixed) {
    // The match is exact, byte for byte, so the texts in Fixed must equal what the rules hand
    // over. "EvilZandri", for example, finds the key CharacterEvilZandri and gives "Evil Zandri"
    // in English, while "Evil Zandri" with its blank matches nothing and comes back unchanged. A
    // score or other free text passes through the same way.
    for (auto [text, key] : Fixed)
        if (text == fixed) return engine::Localization::GetString(StringTable, key);
    return fixed;
}

bool LocaleChanged(std::string& seen) {
    // Asked by several texts in every frame: a comparison, no copy of the locale.
    const std::string& code = engine::Localization::SelectedLocaleCode();
    // Each caller needs a `seen` of its own: with a shared one, the first to ask would take the
    // change and the next would be told false. An empty `seen` differs from any selected code, so
    // the first call after a selection returns true and can serve to fill the texts initially.
    if (code == seen) return false;
    seen = code;
    return true;
}

}  // namespace content
