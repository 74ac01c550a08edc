#pragma once
// The publisher's Android host activity as the game sees it: methods called by name (none or one
// string argument), a static string field of the activity's class, a boolean field of the
// activity, and callbacks from the host into the game.
//
// A host calls back by naming a receiving object and one of its operations with one string
// argument. Only receivers that the game registered are reachable: a callback naming anything
// else is logged and dropped, so the host cannot drive arbitrary objects or operations. Hosts may
// call back from any thread (an Android host answers from its own threads); the callbacks wait in
// a queue that the main thread dispatches once per frame.
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace engine {

class AndroidHost {
public:
    virtual ~AndroidHost() = default;
    // Calls one method of the activity and returns at once; a missing method is logged.
    virtual void Call(const std::string& method) = 0;
    virtual void Call(const std::string& method, const std::string& argument) = 0;
    // The static string field of the activity's class; none when absent.
    virtual std::optional<std::string> StaticStringField(const std::string& name) = 0;
    // The boolean field of the activity; none when absent.
    virtual std::optional<bool> BoolField(const std::string& name) = 0;
};

class HostBridge {
public:
    using Receiver = std::function<void(const std::string& argument)>;

    // The host of this run; none in tests that do not set one (the game's calls then only log).
    static void SetHost(std::shared_ptr<AndroidHost> host);
    static AndroidHost* Host();
    static std::shared_ptr<AndroidHost> SharedHost();

    // Queues a callback from the host. Safe from any thread.
    static void SendMessage(const std::string& object, const std::string& operation, const std::string& argument);
    // Runs the queued callbacks on the main thread, in the order they came. Callbacks queued while
    // they run wait for the next dispatch.
    static void DispatchMessages();
    static size_t PendingMessages();

    // Makes `operation` of the object named `object` reachable from the host. `owner` identifies
    // the registration for RemoveReceivers; a second registration of the same pair replaces the
    // first.
    static void AddReceiver(const std::string& object, const std::string& operation, const void* owner,
                            Receiver receiver);
    static void RemoveReceivers(const void* owner);
    static bool HasReceiver(const std::string& object, const std::string& operation);

    // Forgets the host, the queue and every receiver (tests).
    static void Reset();
};

}  // namespace engine
