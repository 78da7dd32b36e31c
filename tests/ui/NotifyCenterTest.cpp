/*
 * Tests SNotifyCenter, which keeps events registered by id, lets members subscribe to them, and
 * delivers them either at once on the caller's thread or later, when the UI thread pumps its
 * queue. Worker threads fire shared EventTick objects through FireEventAsync. The test then pumps
 * with test::PumpPending and checks what a Listener recorded. TearDown pumps what is left and
 * destroys the thread's queue, so events queued in one test are not delivered during the next.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/os/MessageQueue.h"
#include "platform/ui/SNotifyCenter.h"
#include "tests/support/ui/UiTestEnv.h"

namespace qv::ui {
namespace {

// Each event carries the index of the thread that fired it and a sequence number, so delivery
// order can be checked per thread.
QV_EVENT_BEGIN(EventTick, 10030001, u"on_tick")
    int thread = 0;
    int seq = 0;
    std::vector<int> payload;  // owned by the event until it is gone
QV_EVENT_END

class Listener {
public:
    // Returns false when EventCast yields null for a non-tick event. Otherwise it records the
    // thread it ran on and the (thread, seq) pair, and reports the event as handled.
    bool OnTick(EventArgs* e) {
        auto* tick = EventCast<EventTick>(e);
        if (!tick) return false;
        threads.push_back(qv::os::GetCurrentThreadId());
        received.emplace_back(tick->thread, tick->seq);
        return true;
    }
    std::vector<DWORD> threads;
    std::vector<std::pair<int, int>> received;
};

class NotifyCenterTest : public ::testing::Test {
protected:
    void TearDown() override {
        test::PumpPending();
        qv::os::DestroyThreadQueue();
    }
};

// Starts the given number of workers, each firing perThread events with seq 0, 1, 2 and so on. All
// workers are joined before returning, so every event is queued when the caller continues. For
// example, 10 threads with 200 each queue 2000 events.
void FireFromWorkers(SNotifyCenter& centre, int threads, int perThread) {
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        // t and perThread are captured by value because the loop variable changes while the
        // threads run. centre is captured by reference and outlives the workers, since they are
        // joined below.
        workers.emplace_back([&centre, t, perThread] {
            for (int i = 0; i < perThread; ++i) {
                auto e = std::make_shared<EventTick>(nullptr);
                e->thread = t;
                e->seq = i;
                e->payload.assign(8, i);
                centre.FireEventAsync(e);
            }
        });
    }
    for (auto& w : workers) w.join();
}

TEST_F(NotifyCenterTest, AsyncEventsFromTenThreadsArriveOnceEachInOrderOnTheUiThread) {
    SNotifyCenter centre;
    centre.addEvent(EventTick::EventID, EventTick::EventName);
    centre.addEvent(EventTick::EventID, u"again");  // idempotent
    Listener listener;
    centre.subscribeEvent(EventTick::EventID, &Listener::OnTick, &listener);

    constexpr int kThreads = 10, kPerThread = 200;
    FireFromWorkers(centre, kThreads, kPerThread);
    EXPECT_TRUE(listener.received.empty());  // nothing before the UI thread pumps
    test::PumpPending();

    ASSERT_EQ(listener.received.size(), size_t(kThreads * kPerThread));
    // next[t] is the seq expected next from thread t. Threads may interleave, but each thread's
    // own events must arrive 0, 1, 2 and so on. For example, after (3,0) and (3,1), the next event
    // from thread 3 must carry seq 2.
    std::vector<int> next(kThreads, 0);
    for (auto [t, seq] : listener.received) {
        EXPECT_EQ(seq, next[static_cast<size_t>(t)]) << "thread " << t;
        next[static_cast<size_t>(t)] = seq + 1;
    }
    // Every handler call must have run on this thread, the one that pumped.
    for (DWORD id : listener.threads) EXPECT_EQ(id, qv::os::GetCurrentThreadId());
}

TEST_F(NotifyCenterTest, NothingArrivesAfterTheSubscriberOrTheCentreIsGone) {
    auto listener = std::make_unique<Listener>();
    {
        SNotifyCenter centre;
        centre.addEvent(EventTick::EventID, EventTick::EventName);
        centre.subscribeEvent(EventTick::EventID, &Listener::OnTick, listener.get());
        // These 200 events are still queued when the listener unsubscribes and is freed, so the
        // pump below must deliver none of them.
        FireFromWorkers(centre, 10, 20);
        centre.unsubscribeAll(listener.get());
        listener.reset();  // a late delivery would touch freed memory
        test::PumpPending();

        Listener second;
        centre.subscribeEvent(EventTick::EventID, &Listener::OnTick, &second);
        // These 10 events are queued while second is subscribed, but second unsubscribes before
        // the pump. The empty result shows that delivery follows the subscriptions in force at
        // pump time, not at fire time.
        FireFromWorkers(centre, 2, 5);
        centre.unsubscribeAll(&second);
        test::PumpPending();
        EXPECT_TRUE(second.received.empty());

        centre.subscribeEvent(EventTick::EventID, &Listener::OnTick, &second);
        // These events are still queued when the centre is destroyed at the closing brace.
        FireFromWorkers(centre, 2, 5);
    }
    // The centre went with its events still queued.
    test::PumpPending();
    EXPECT_EQ(SNotifyCenter::getSingletonPtr(), nullptr);
}

TEST_F(NotifyCenterTest, SyncFireDeliversNowAndUnsubscribeByToken) {
    SNotifyCenter centre;
    centre.addEvent(EventTick::EventID, EventTick::EventName);
    Listener listener;
    std::uint64_t token = centre.subscribeEvent(EventTick::EventID, &Listener::OnTick, &listener);
    // A subscription that succeeds returns a nonzero token, and 0 means refused, as for the
    // unregistered id below.
    EXPECT_NE(token, 0u);
    EXPECT_EQ(centre.subscribeEvent(12345, &Listener::OnTick, &listener), 0u);  // not registered
    EventTick e(nullptr);
    e.seq = 7;
    // FireEventSync runs the handler before returning and reports whether a handler took the
    // event. After unsubscribing by token it reports false, and the count stays at 1.
    EXPECT_TRUE(centre.FireEventSync(e));
    ASSERT_EQ(listener.received.size(), 1u);
    EXPECT_EQ(listener.received[0].second, 7);
    EXPECT_TRUE(centre.unsubscribeEvent(token));
    EXPECT_FALSE(centre.FireEventSync(e));
    EXPECT_EQ(listener.received.size(), 1u);
}

}  // namespace
}  // namespace qv::ui
