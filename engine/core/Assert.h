#pragma once
// Checks of the engine's and the game's own contracts: a caller that broke one (a null
// reference dereferenced, a component added to an object on its way out, an index past the
// end) is a fault in the program, not a state to carry on from. In a checked build (ORB_CHECKED,
// which the debug and sanitizer presets turn on) a failed check prints where it failed, what it
// checked and why that matters on stderr and aborts; in the release build a check is nothing at
// all: the condition is never evaluated and what follows behaves as it always did.
//
// Nothing from outside the program (socket bytes, files, a document's fields) is ever checked
// this way: bad input is logged and survived in every build.
//
//   ORB_ASSERT(cond, "message")   a contract the code itself relies on
//   ORB_EXPECTS(cond, "message")  a precondition on what the caller handed in
#include <cstdio>
#include <cstdlib>

#ifndef ORB_CHECKED
#define ORB_CHECKED 0
#endif

namespace engine::detail {

[[noreturn]] inline void AssertFailed(const char* file, int line, const char* condition, const char* message) {
    std::fprintf(stderr, "%s:%d: check failed: %s: %s\n", file, line, condition, message);
    std::fflush(stderr);
    std::abort();
}

}  // namespace engine::detail

#if ORB_CHECKED
#define ORB_ASSERT(cond, message)                   \
    (static_cast<bool>(cond) ? static_cast<void>(0) \
                             : ::engine::detail::AssertFailed(__FILE__, __LINE__, #cond, message))
#else
// Still compiled (so a check cannot rot), never evaluated: sizeof looks only at the type.
#define ORB_ASSERT(cond, message) static_cast<void>(sizeof(static_cast<bool>(cond)))
#endif

#define ORB_EXPECTS(cond, message) ORB_ASSERT(cond, message)
