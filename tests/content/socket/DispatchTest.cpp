// What the server does with what its clients send: socket events handed to the main thread once
// per frame in queue order, each with its log line, and received texts read into the argument
// type of every registered callback.
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/content/socket/ServerTestSupport.h"

using namespace game;
using namespace game::test;

namespace {

// Checks how queued client events become log lines and callback calls on the main thread. A test
// sends raw frames through a client and waits either for events to pile up in the server's queue,
// with no step running, or for a step to have dispatched them. Callbacks append to a journal
// shared by the receivers, so the order of calls across several targets can be compared as one
// list. Log lines are the second witness: they show that a text was received even when no callback
// took it.
const char* const kPrefixes[] = {"Client opened a connection", "Client closed a connection", "Client sent a message: "};

// The server's own lines about its clients, in the order they were written.
std::vector<std::string> ClientLines(const engine::LogCapture& log) {
    // The prefixes exclude one another, so a line is added at most once. The colon in the third
    // one matters: "Client sent a message that is no instruction" and the summary of unlogged
    // messages don't match and stay out of the result.
    std::vector<std::string> out;
    for (auto& line : log.Lines())
        for (const char* p : kPrefixes)
            if (line.starts_with(p)) out.push_back(line);
    return out;
}

// Gives the numeric value, so journal entries can be compared with the "OpCode" number in the JSON
// sent: {"OpCode":2} taken by r1 becomes "r1.Take 2".
std::string Name(InstructionOpCode code) { return std::to_string(static_cast<int>(code)); }

// A callback target that records each call under its own name. It keeps a reference to the
// journal, not a copy, so the journal must outlive it and several receivers can write to the same
// one.
struct Receiver {
    explicit Receiver(std::vector<std::string>& journal, std::string name) : journal(journal), name(std::move(name)) {}
    void Take(Instruction i) { journal.push_back(name + ".Take " + Name(i.OpCode())); }
    void TakeRef(const Instruction& i) { journal.push_back(name + ".TakeRef " + Name(i.OpCode())); }
    void Number(int value) { journal.push_back(name + ".Number " + std::to_string(value)); }
    void FailOnce(Instruction) {
        // The decrement happens on each call, thrown or not: with failures at 1 the first call
        // throws and leaves 0, and the second finds 0, goes on and writes its entry.
        if (failures-- > 0) throw std::runtime_error("the move failed");
        journal.push_back(name + ".FailOnce");
    }
    std::vector<std::string>& journal;
    std::string name;
    int failures = 1;
};

// An owner that the engine can destroy.
struct ReceiverComponent : engine::Component {
    void Take(Instruction) { ++calls; }
    int calls = 0;
};

class Dispatch : public ServerScene {
protected:
    void SetUp() override {
        // The base scene is set up first, and the port is read only after Begin, since it is asked
        // of the server that the tests then connect to.
        ServerScene::SetUp();
        Begin("Server");
        port_ = Port();
    }
    // Sends one text and steps until the server has dispatched it.
    void SendAndDispatch(RawClient& client, const std::string& text) {
        // Counts earlier lines for the same text first, so that sending one text twice in a test
        // waits for the second arrival and isn't satisfied by the first. The text must be one the
        // log writes unchanged: control characters are escaped and long texts cut, and the wait
        // would then never see its line.
        size_t before = log_.Count("Client sent a message: " + text);
        client.Send(Text(text));
        ASSERT_TRUE(StepUntil([&] { return log_.Count("Client sent a message: " + text) > before; })) << text;
    }
    uint16_t port_ = 0;
    std::vector<std::string> journal_;
};

}  // namespace

// Client a queues open, first, second and close, and client b queues open and third. Taking one
// event from each in turn gives open 1, open 2, first, third, second, close 1, although a's second
// message was queued before b had even opened.
TEST_F(Dispatch, EventsQueuedBetweenFramesAreAllProcessedInTheNextFrameTakingTurns) {
    std::vector<std::string> seen;
    std::vector<std::shared_ptr<SocketConnection>> opened;
    Server()->OnOpenEvent.Add(this, &seen, [&](const std::shared_ptr<SocketConnection>& c) {
        opened.push_back(c);
        seen.push_back("open " + std::to_string(opened.size()));
    });
    Server()->OnMessageEvent.Add(this, &seen, [&](const SocketMessage& m) { seen.push_back("message " + m.Data); });
    Server()->OnCloseEvent.Add(this, &opened, [&](const std::shared_ptr<SocketConnection>& c) {
        // Compares with the first connection opened, which relies on a's open event having been
        // handled before its close; a close of b would show up as "close ?".
        seen.push_back(c == opened.at(0) ? "close 1" : "close ?");
    });

    // Each step waits for its event, so that the queue order is known; no frame runs meanwhile.
    RawClient a(port_), b(port_);
    a.Handshake();
    ASSERT_TRUE(WaitQueued(1));
    a.Send(Text("first"));
    ASSERT_TRUE(WaitQueued(2));
    a.Send(Text("second"));
    ASSERT_TRUE(WaitQueued(3));
    b.Handshake();
    ASSERT_TRUE(WaitQueued(4));
    b.Send(Text("third"));
    ASSERT_TRUE(WaitQueued(5));
    a.Send(ClientFrame(0x8, ""));
    ASSERT_TRUE(WaitQueued(6));
    // Six events are waiting by now, yet neither a handler nor a log line has run: both belong to
    // the step, not to the arrival.
    EXPECT_TRUE(seen.empty());
    EXPECT_TRUE(ClientLines(log_).empty());

    engine_.Step();

    EXPECT_EQ(Server()->QueuedEvents(), 0u);
    // The connections take turns, each one's events in their order.
    EXPECT_EQ(seen, (std::vector<std::string>{"open 1", "open 2", "message first", "message third", "message second",
                                              "close 1"}));
    EXPECT_EQ(ClientLines(log_), (std::vector<std::string>{
                                     "Client opened a connection",
                                     "Client opened a connection",
                                     "Client sent a message: first",
                                     "Client sent a message: third",
                                     "Client sent a message: second",
                                     "Client closed a connection",
                                 }));
    // Only a sent a close frame, so the one connection left must be b's, the second to open.
    ASSERT_EQ(Server()->Connections.size(), 1u);
    EXPECT_EQ(Server()->Connections[0], opened.at(1));

    // Each event is handled once.
    Frames(3);
    EXPECT_EQ(seen.size(), 6u);
    EXPECT_EQ(ClientLines(log_).size(), 6u);
}

// Holds a step open from inside a handler, so that "two" is certain to arrive while "one" is still
// being dispatched. A step that kept draining the queue until it was empty would journal both at
// once; here the second stays queued until the next step.
TEST_F(Dispatch, AnEventArrivingDuringTheStepWaitsForTheNextFrame) {
    auto client = Connect(port_);
    // The first message's handler lets the client send another and waits until it is queued.
    Server()->OnMessageEvent.Add(this, this, [&](const SocketMessage& m) {
        journal_.push_back(m.Data);
        if (m.Data == "one") {
            client->Send(Text("two"));
            WaitQueued(1);
        }
    });
    client->Send(Text("one"));
    ASSERT_TRUE(WaitQueued(1));
    engine_.Step();
    EXPECT_EQ(journal_, std::vector<std::string>{"one"});
    EXPECT_EQ(Server()->QueuedEvents(), 1u);
    engine_.Step();
    EXPECT_EQ(journal_, (std::vector<std::string>{"one", "two"}));
}

TEST_F(Dispatch, CallbacksAreCalledInRegistrationOrderAndRemovedOneAtATimeByTargetAndMethod) {
    auto client = Connect(port_);
    Receiver r1(journal_, "r1"), r2(journal_, "r2");
    struct Case {
        const char* name;
        // Registers and removes callbacks on the server before the one message of the case is
        // sent; the expected list is the journal after that message.
        std::function<void(SocketController&)> arrange;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"one registration", [&](SocketController& s) { s.On(&r1, &Receiver::Take); }, {"r1.Take 2"}},
        {"in registration order, by value and by reference",
         [&](SocketController& s) {
             s.On(&r2, &Receiver::TakeRef);
             s.On(&r1, &Receiver::Take);
         },
         {"r2.TakeRef 2", "r1.Take 2"}},
        {"registered twice, called twice",
         [&](SocketController& s) {
             s.On(&r1, &Receiver::Take);
             s.On(&r1, &Receiver::Take);
         },
         {"r1.Take 2", "r1.Take 2"}},
        {"removing one of two registrations leaves the other",
         [&](SocketController& s) {
             s.On(&r1, &Receiver::Take);
             s.On(&r1, &Receiver::Take);
             s.Remove(&r1, &Receiver::Take);
         },
         {"r1.Take 2"}},
        {"removal takes the first equal entry only",
         [&](SocketController& s) {
             s.On(&r1, &Receiver::Take);
             s.On(&r2, &Receiver::Take);
             s.On(&r1, &Receiver::Take);
             s.Remove(&r1, &Receiver::Take);
         },
         {"r2.Take 2", "r1.Take 2"}},
        {"the same method on another target is another callback",
         [&](SocketController& s) {
             s.On(&r1, &Receiver::Take);
             s.Remove(&r2, &Receiver::Take);
         },
         {"r1.Take 2"}},
        {"another method on the same target is another callback",
         [&](SocketController& s) {
             s.On(&r1, &Receiver::Take);
             s.Remove(&r1, &Receiver::TakeRef);
         },
         {"r1.Take 2"}},
        {"removing what was never registered does nothing",
         [&](SocketController& s) { s.Remove(&r1, &Receiver::Take); },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        journal_.clear();
        c.arrange(*Server());
        SendAndDispatch(*client, R"({"OpCode":2})");
        EXPECT_EQ(journal_, c.expected);
        // Each Remove takes away a single entry, so one pass isn't enough after a double
        // registration. Three rounds cover every case above, none of which registers the same
        // target and method more than twice; the count check then makes sure nothing leaks into
        // the next case.
        for (int i = 0; i < 3; ++i) {
            Server()->Remove(&r1, &Receiver::Take);
            Server()->Remove(&r2, &Receiver::Take);
            Server()->Remove(&r1, &Receiver::TakeRef);
            Server()->Remove(&r2, &Receiver::TakeRef);
        }
        ASSERT_EQ(Server()->CallbackCount(), 0u);
    }
}

// Registers the same callback twice, so one message yields two values that must be equal in
// content while their arguments are not shared. A callback that changes or moves from its
// instruction therefore can't affect the next one.
TEST_F(Dispatch, EachCallbackGetsItsOwnFreshlyParsedValue) {
    auto client = Connect(port_);
    std::vector<Instruction> got;
    struct Collector {
        std::vector<Instruction>* got;
        void Take(Instruction i) { got->push_back(std::move(i)); }
    } collector{&got};
    Server()->On(&collector, &Collector::Take);
    Server()->On(&collector, &Collector::Take);
    SendAndDispatch(*client, R"({"OpCode":1,"Arguments":[2.3,1],"Children":[{"OpCode":2,"Delay":0.8}]})");
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], got[1]);
    EXPECT_EQ(got[0].OpCode(), InstructionOpCode::Move);
    ASSERT_EQ(got[0].Children().size(), 1u);
    EXPECT_FLOAT_EQ(got[0].Children()[0].Delay(), 0.8f);
    // Two reads, not one value handed on twice.
    EXPECT_NE(got[0].SharedArguments(), got[1].SharedArguments());
}

TEST_F(Dispatch, UnreadableTextsAreLoggedAsReceivedAndIgnoredAndTheConnectionStaysOpen) {
    auto client = Connect(port_);
    Receiver r(journal_, "r");
    Server()->On(&r, &Receiver::Take);
    // Each text is paired with the reason expected in the log. The last is well-formed JSON, 70
    // arrays inside one another, and is refused for its depth; "[1,2]" and "2" parse but are no
    // objects.
    const std::pair<std::string, std::string> texts[] = {
        {"not json", "not one JSON text, or nested too deep"},
        {"", "not one JSON text, or nested too deep"},
        {"[1,2]", "not an object"},
        {"2", "not an object"},
        {R"({"OpCode":2,"Speed":1})", "unknown member"},
        {R"({"Delay":1})", "missing op code"},
        {R"({"OpCode":2}{"OpCode":2})", "not one JSON text, or nested too deep"},
        {R"({"OpCode":null})", "op code"},
        {std::string(70, '[') + std::string(70, ']'), "not one JSON text, or nested too deep"},
    };
    for (const auto& [text, why] : texts) {
        SCOPED_TRACE(text);
        // The comparison below is with the whole log, so lines from connecting and from the
        // previous text have to go first.
        log_.Clear();
        SendAndDispatch(*client, text);
        EXPECT_TRUE(journal_.empty());
        // The receive line, and the reason it was dropped.
        EXPECT_EQ(log_.Lines(), (std::vector<std::string>{
                                    "Client sent a message: " + ReceivedTextLog::Excerpt(text),
                                    "Client sent a message that is no instruction (" + why + "); it was dropped.",
                                }));
    }
    // Nothing was sent back, the client is still listed, and it still hears broadcasts and is
    // still heard.
    EXPECT_TRUE(client->Receive(1, 100ms).empty());
    EXPECT_FALSE(client->Ended());
    ASSERT_EQ(Server()->Connections.size(), 1u);
    Server()->Broadcast("still here");
    EXPECT_EQ(client->ReceiveFrame().second, "still here");
    SendAndDispatch(*client, R"({"OpCode":3})");
    EXPECT_EQ(journal_, std::vector<std::string>{"r.Take 3"});
}

// Both messages are queued before the first step, so what is left afterwards shows where the frame
// stopped. The failed message isn't tried again: the second step journals only message 3, now
// taken by both callbacks, and "r.Take 2" never appears.
TEST_F(Dispatch, AFailingCallbackEndsThatMessageAndLaterEventsWaitForTheNextFrame) {
    auto client = Connect(port_);
    Receiver failing(journal_, "failing"), r(journal_, "r");
    Server()->On(&failing, &Receiver::FailOnce);
    Server()->On(&r, &Receiver::Take);
    client->Send(Text(R"({"OpCode":2})"));
    ASSERT_TRUE(WaitQueued(1));
    client->Send(Text(R"({"OpCode":3})"));
    ASSERT_TRUE(WaitQueued(2));

    engine_.Step();
    // The failure stopped the first message before the second callback, and the frame there.
    EXPECT_TRUE(journal_.empty());
    EXPECT_TRUE(log_.Contains(R"(Client sent a message: {"OpCode":2})"));
    EXPECT_FALSE(log_.Contains(R"(Client sent a message: {"OpCode":3})"));
    EXPECT_EQ(Server()->QueuedEvents(), 1u);

    engine_.Step();
    EXPECT_EQ(journal_, (std::vector<std::string>{"failing.FailOnce", "r.Take 3"}));
    EXPECT_EQ(Server()->QueuedEvents(), 0u);
    ASSERT_EQ(Server()->Connections.size(), 1u);
}

// The number callback is registered first, and that decides the outcome. For "12" it has already
// run when the instruction callback fails to read the text; for {"OpCode":2} it fails itself, so
// the instruction callback isn't reached although it could have read that text.
TEST_F(Dispatch, PrimitiveCallbacksReadTheTextAndAnUnreadableOneEndsTheDispatch) {
    auto client = Connect(port_);
    Receiver numbers(journal_, "n"), r(journal_, "r");
    Server()->On(&numbers, &Receiver::Number);
    Server()->On(&r, &Receiver::Take);
    SendAndDispatch(*client, "12");
    // 12 is no instruction object, so only the number callback takes it.
    EXPECT_EQ(journal_, std::vector<std::string>{"n.Number 12"});
    journal_.clear();
    SendAndDispatch(*client, R"({"OpCode":2})");
    EXPECT_TRUE(journal_.empty());
    SendAndDispatch(*client, "-7");
    EXPECT_EQ(journal_, std::vector<std::string>{"n.Number -7"});
}

TEST_F(Dispatch, ACallbackWhoseOwnerWasDestroyedIsSkipped) {
    auto client = Connect(port_);
    engine::GameObject* object = engine::CreateGameObject("Receiver");
    auto* gone = object->AddComponent<ReceiverComponent>();
    Receiver r(journal_, "r");
    Server()->On(gone, &ReceiverComponent::Take);
    Server()->On(&r, &Receiver::Take);
    SendAndDispatch(*client, R"({"OpCode":2})");
    // Read before the object is destroyed, because the pointer must not be used afterwards.
    EXPECT_EQ(gone->calls, 1);
    engine::Destroy(object);
    // Lets a frame pass between the destruction and the next message. The second "r.Take 2" then
    // shows that skipping a callback, unlike a failed read, doesn't end the dispatch for those
    // after it.
    Frame();
    SendAndDispatch(*client, R"({"OpCode":2})");
    EXPECT_EQ(journal_, (std::vector<std::string>{"r.Take 2", "r.Take 2"}));
}

TEST_F(Dispatch, AReceivedTextIsLoggedOnOneLineAndHandedOnAsSent) {
    auto client = Connect(port_);
    Receiver r(journal_, "r");
    Server()->On(&r, &Receiver::Take);
    std::vector<std::string> data;
    Server()->OnMessageEvent.Add(this, this, [&](const SocketMessage& m) { data.push_back(m.Data); });
    const std::string pretty = "{\n\t\"OpCode\": 2\r\n}";
    // Holds a line break followed by what looks like a log line of the server, and an escape
    // character. In the log both must come out as visible \n and \x1B within a single line, so
    // that the list below has just one real "opened" entry.
    const std::string forged = "x\n[info] Client opened a connection\x1b[2J";
    client->Send(Text(pretty));
    client->Send(Text(forged));
    // Waits on the received data and not through SendAndDispatch, whose search for the unescaped
    // text would find no such line.
    ASSERT_TRUE(StepUntil([&] { return data.size() == 2; }));
    EXPECT_EQ(data, (std::vector<std::string>{pretty, forged}));
    EXPECT_EQ(journal_, std::vector<std::string>{"r.Take 2"});
    EXPECT_EQ(ClientLines(log_), (std::vector<std::string>{
                                     "Client opened a connection",
                                     R"(Client sent a message: {\n\t"OpCode": 2\r\n})",
                                     R"(Client sent a message: x\n[info] Client opened a connection\x1B[2J)",
                                 }));
}

TEST_F(Dispatch, AFloodIsLoggedInShortLinesAndEveryTextIsHandedOnWhole) {
    auto client = Connect(port_);
    std::vector<std::string> data;
    Server()->OnMessageEvent.Add(this, this, [&](const SocketMessage& m) { data.push_back(m.Data); });
    // 300 characters is past the length the log shows, so each logged line holds the first 200 and
    // then the full length, while the handler still gets all 300.
    const std::string text = std::string(300, 'f');
    for (int i = 0; i < 30; ++i) client->Send(Text(text));
    ASSERT_TRUE(StepUntil([&] { return data.size() == 30; }));
    EXPECT_EQ(data, std::vector<std::string>(30, text));
    client.reset();  // its summary comes with its close
    ASSERT_TRUE(StepUntil([&] { return log_.Contains("Client closed a connection"); }));
    const std::string line = "Client sent a message: " + std::string(200, 'f') + "... (300 characters)";
    // The log writes its share for one second, and the rest of the thirty are only counted; the
    // two numbers checked here must add up to 30.
    EXPECT_EQ(log_.Count(line), static_cast<size_t>(ReceivedTextLog::LinesPerSecond));
    EXPECT_TRUE(log_.Contains("Client sent " + std::to_string(30 - ReceivedTextLog::LinesPerSecond) +
                              " more messages within a second; they were not logged one by one."))
        << ::testing::PrintToString(log_.Lines());
}
