// Client messages: the instruction reader, and the event reader that tools use on the same kind
// of text.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "game/socket/EventConverter.h"
#include "game/socket/EventJson.h"
#include "game/socket/InstructionReader.h"

namespace {

void Walk(const game::Instruction& instruction) {
    for (const auto& argument : instruction.Arguments()) (void)argument.ToSingle();
    for (const auto& child : instruction.Children()) Walk(child);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    if (auto instruction = game::ParseInstruction(text)) Walk(*instruction);
    try {
        auto event = game::EventConverter().ReadJsonText(text);
        (void)game::SerializeEvent(*event);
    } catch (const game::JsonReadError&) {
    } catch (const game::NotSupportedError&) {
    }
    return 0;
}
