/*
 * Carries calls from the host into the game through one process-wide state. Messages are copied
 * into a queue under a mutex, then taken out as a batch and matched by object and operation name
 * against a map of receivers. Names are matched only at dispatch, so a receiver may be registered
 * after its message was queued.
 */
#include "engine/platform/AndroidHost.h"

#include <deque>
#include <iterator>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "engine/core/Immortal.h"
#include "engine/core/Log.h"

namespace engine {
namespace {

struct Message {
    std::string object, operation, argument;
};

struct Registration {
    const void* owner = nullptr;
    HostBridge::Receiver receiver;
};

struct State {
    std::mutex mutex;  // guards the queue only: everything else belongs to the main thread
    std::deque<Message> queue;
    std::shared_ptr<AndroidHost> host;
    std::map<std::pair<std::string, std::string>, Registration> receivers;
};

State& Shared() {
    static Immortal<State> state;  // engines in static objects leave it in their teardown
    return state.get();
}

}  // namespace

void HostBridge::SetHost(std::shared_ptr<AndroidHost> host) { Shared().host = std::move(host); }
// The plain pointer lasts only as long as something shares ownership; SetHost or Reset can end
// that, while a SharedHost copy keeps the host alive.
AndroidHost* HostBridge::Host() { return Shared().host.get(); }
std::shared_ptr<AndroidHost> HostBridge::SharedHost() { return Shared().host; }

void HostBridge::SendMessage(const std::string& object, const std::string& operation, const std::string& argument) {
    State& s = Shared();
    std::lock_guard lock(s.mutex);
    s.queue.push_back({object, operation, argument});
}

size_t HostBridge::PendingMessages() {
    State& s = Shared();
    std::lock_guard lock(s.mutex);
    return s.queue.size();
}

void HostBridge::DispatchMessages() {
    State& s = Shared();
    // Called in every frame, and nearly always with nothing waiting: an empty vector costs
    // nothing to make, where an empty deque allocates.
    std::vector<Message> batch;
    {
        // The lock ends with this block, before any receiver runs: std::mutex is not recursive, so
        // a receiver that calls SendMessage would otherwise lock it twice.
        std::lock_guard lock(s.mutex);
        if (s.queue.empty()) return;
        batch.assign(std::make_move_iterator(s.queue.begin()), std::make_move_iterator(s.queue.end()));
        s.queue.clear();
    }
    for (const Message& m : batch) {
        // Looked up afresh for each message, so a receiver removed by an earlier callback of the
        // same batch is no longer called.
        auto it = s.receivers.find({m.object, m.operation});
        if (it == s.receivers.end()) {
            Log::Warning("Host callback {0}.{1} has no receiver; dropped", m.object, m.operation);
            continue;
        }
        // A copy: the receiver may remove itself.
        Receiver receiver = it->second.receiver;
        receiver(m.argument);
    }
}

void HostBridge::AddReceiver(const std::string& object, const std::string& operation, const void* owner,
                             Receiver receiver) {
    // Replacing a pair also replaces its owner: after A and then B register it, RemoveReceivers(A)
    // leaves it in place.
    Shared().receivers[{object, operation}] = {owner, std::move(receiver)};
}

void HostBridge::RemoveReceivers(const void* owner) {
    auto& r = Shared().receivers;
    for (auto it = r.begin(); it != r.end();) it = it->second.owner == owner ? r.erase(it) : std::next(it);
}

bool HostBridge::HasReceiver(const std::string& object, const std::string& operation) {
    return Shared().receivers.count({object, operation}) != 0;
}

void HostBridge::Reset() {
    State& s = Shared();
    {
        std::lock_guard lock(s.mutex);
        s.queue.clear();
    }
    s.host.reset();
    s.receivers.clear();
}

}  // namespace engine
