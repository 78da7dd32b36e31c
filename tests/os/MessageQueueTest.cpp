/*
 * Tests a message queue modelled on the Win32 one: each thread has its own queue, and targets made
 * with CreateTarget belong to the thread that made them. The tests cover the order of posted
 * messages, tasks and quit, dropping of work for destroyed targets, queues and ended threads,
 * SendMessage running on the owning thread and returning its result, nested loops, the
 * pre-translate filter, timers driven by a replaceable clock, and descriptor watches. Tests that
 * run on the test thread destroy the targets they make; LoopThread runs a loop on a second thread.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <deque>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "platform/os/MessageQueue.h"
#include "platform/os/Tick.h"

namespace {
using namespace qv::os;

// Ids above WM_USER cannot clash with WM_QUIT or WM_TIMER, which the tests also watch for.
constexpr UINT kMsgA = WM_USER + 1;
constexpr UINT kMsgB = WM_USER + 2;

// Starts at a fixed time and moves only when stepped; after each step it calls NotifyClockChanged,
// which lets a loop blocked on a timer wake up. The time is atomic because the test thread steps
// it while a loop thread reads it.
class FakeClock : public IClock {
public:
    std::uint64_t NowMs() override { return now.load(); }
    void Step(std::uint64_t ms) {
        now += ms;
        NotifyClockChanged();
    }
    std::atomic<std::uint64_t> now{1000000};
};

// Runs a loop on its own thread; exposes the thread id and a target there.
class LoopThread {
public:
    // Waits until the new thread has stored its id and target, so both may be read once the
    // constructor returns; the thread uses the promise on this stack frame only before that wait
    // ends.
    explicit LoopThread(WndProc proc) {
        std::promise<void> ready;
        m_thread = std::thread([this, proc = std::move(proc), &ready]() mutable {
            m_id = GetCurrentThreadId();
            m_hwnd = CreateTarget(std::move(proc));
            ready.set_value();
            // Written on the loop thread and read through exitCode only after Quit has joined it.
            m_exitCode = RunMessageLoop();
        });
        ready.get_future().wait();
    }
    ~LoopThread() { Quit(); }
    void Quit() {
        // Returns at once when already joined, so Quit followed by the destructor quits only once.
        if (!m_thread.joinable()) return;
        // The task runs on the loop thread, so the quit goes into that thread's queue and the loop
        // returns 7.
        PostTask(m_id, [] { PostQuitMessage(7); });
        m_thread.join();
    }
    HWND hwnd() const { return m_hwnd; }
    DWORD id() const { return m_id; }
    int exitCode() const { return m_exitCode; }

private:
    std::thread m_thread;
    DWORD m_id = 0;
    HWND m_hwnd = nullptr;
    int m_exitCode = -1;
};

TEST(MessageQueue, PostedMessagesArriveInOrderThenQuit) {
    std::vector<WPARAM> seen;
    HWND hwnd = CreateTarget([&](HWND, UINT m, WPARAM w, LPARAM) -> LRESULT {
        if (m == kMsgA) seen.push_back(w);
        return 0;
    });
    PostQuitMessage(3);  // delivered only after the posted messages
    for (WPARAM i = 0; i < 5; ++i) ASSERT_TRUE(PostMessage(hwnd, kMsgA, i, 0));
    EXPECT_EQ(RunMessageLoop(), 3);
    EXPECT_TRUE(LastLoopEndedByQuit());
    EXPECT_EQ(seen, (std::vector<WPARAM>{0, 1, 2, 3, 4}));
    DestroyTarget(hwnd);
}

TEST(MessageQueue, MessagesForDestroyedTargetAreDropped) {
    int calls = 0;
    HWND hwnd = CreateTarget([&](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return ++calls; });
    ASSERT_TRUE(PostMessage(hwnd, kMsgA, 0, 0));
    // The message posted before the destroy is dropped too: nothing is peeked and the handler
    // never runs.
    ASSERT_TRUE(DestroyTarget(hwnd));
    EXPECT_FALSE(PostMessage(hwnd, kMsgA, 0, 0));
    EXPECT_EQ(SendMessage(hwnd, kMsgA, 0, 0), 0);
    EXPECT_FALSE(IsTarget(hwnd));
    MSG msg;
    EXPECT_FALSE(PeekMessage(&msg, true));
    EXPECT_EQ(calls, 0);
    HWND next = CreateTarget([](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
    EXPECT_NE(next, hwnd);  // handles are not reused
    DestroyTarget(next);
}

TEST(MessageQueue, SendRunsOnTheOwningThreadAndReturnsItsResult) {
    std::atomic<DWORD> handledOn{0};
    LoopThread loop([&](HWND, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        handledOn = GetCurrentThreadId();
        return m == kMsgA ? static_cast<LRESULT>(w) + l : 0;
    });
    // The handler returns wParam plus lParam, 40 + 2, computed on the loop thread.
    EXPECT_EQ(SendMessage(loop.hwnd(), kMsgA, 40, 2), 42);
    EXPECT_EQ(handledOn.load(), loop.id());
    EXPECT_EQ(GetTargetThreadId(loop.hwnd()), loop.id());

    // To the own thread it is a direct call.
    HWND own = CreateTarget([](HWND, UINT, WPARAM w, LPARAM) -> LRESULT { return w * 2; });
    EXPECT_EQ(SendMessage(own, kMsgA, 21, 0), 42);
    DestroyTarget(own);
    loop.Quit();
    EXPECT_EQ(loop.exitCode(), 7);
}

TEST(MessageQueue, SendsBetweenTwoThreadsDoNotDeadlock) {
    // The other thread's handler sends back to a target of this thread while
    // this thread is blocked in its own send.
    std::atomic<int> backCalls{0};
    HWND mine = CreateTarget([&](HWND, UINT, WPARAM w, LPARAM) -> LRESULT {
        ++backCalls;
        return w + 1;
    });
    LoopThread loop([&](HWND, UINT, WPARAM w, LPARAM) -> LRESULT {
        return SendMessage(mine, kMsgB, w, 0) * 10;
    });
    // The loop's handler sends 4 back to mine, which returns 5 on this thread while its own send
    // is waiting, and times 10 gives 50; this thread must run incoming sends while blocked.
    EXPECT_EQ(SendMessage(loop.hwnd(), kMsgA, 4, 0), 50);
    EXPECT_EQ(backCalls.load(), 1);
    DestroyTarget(mine);
}

TEST(MessageQueue, SendToAThreadThatEndsReturnsZero) {
    std::promise<HWND> created;
    std::promise<void> release;
    std::thread owner([&] {
        created.set_value(CreateTarget([](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 9; }));
        release.get_future().wait();  // never pumps; ends with the send pending
    });
    HWND hwnd = created.get_future().get();
    std::thread unblock([&] {
        SleepMs(50);
        release.set_value();
    });
    // The send waits until the owner thread ends, about 50 ms later, and then gives 0.
    EXPECT_EQ(SendMessage(hwnd, kMsgA, 0, 0), 0);
    unblock.join();
    owner.join();
    EXPECT_FALSE(IsTarget(hwnd));  // the thread's targets went with it
}

TEST(MessageQueue, TasksRunInOrderWithMessagesAndUnrunTasksAreReleased) {
    std::vector<int> order;
    HWND hwnd = CreateTarget([&](HWND, UINT, WPARAM w, LPARAM) -> LRESULT {
        order.push_back(static_cast<int>(w));
        return 0;
    });
    PostMessage(hwnd, kMsgA, 1, 0);
    // Tasks and messages share one queue and run in the order posted.
    PostTask(GetCurrentThreadId(), [&] { order.push_back(2); });
    PostMessage(hwnd, kMsgA, 3, 0);
    while (PumpOneMessage()) {
    }
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    DestroyTarget(hwnd);

    auto payload = std::make_shared<int>(5);
    std::weak_ptr<int> watch = payload;
    std::promise<DWORD> id;
    std::promise<void> posted;
    std::thread other([&] {
        id.set_value(GetCurrentThreadId());
        posted.get_future().wait();
    });
    const DWORD otherId = id.get_future().get();
    // The payload is moved into the task, so the task is its only owner; the other thread never
    // pumps, and when it ends the task is destroyed unrun, which expires the weak pointer.
    ASSERT_TRUE(PostTask(otherId, [p = std::move(payload)] { FAIL() << "ran after its queue"; }));
    posted.set_value();
    other.join();
    EXPECT_TRUE(watch.expired());
    // Posting to a thread that has ended fails.
    EXPECT_FALSE(PostThreadMessage(otherId, kMsgA, 0, 0));
}

TEST(MessageQueue, DestroyingTheQueueDropsItsWorkAndKeepsTheThreadId) {
    const DWORD id = GetCurrentThreadId();
    int calls = 0;
    HWND hwnd = CreateTarget([&](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return ++calls; });
    PostMessage(hwnd, kMsgA, 0, 0);
    PostQuitMessage(1);
    SetTimer(nullptr, 5, 10);
    // Drops the posted message, the quit and the thread timer together, so afterwards KillTimer
    // finds no timer.
    DestroyThreadQueue();
    EXPECT_FALSE(IsTarget(hwnd));
    EXPECT_EQ(GetCurrentThreadId(), id);  // a new, empty queue
    MSG msg;
    EXPECT_FALSE(PeekMessage(&msg, true));
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(KillTimer(nullptr, 5));
}

TEST(MessageQueue, PumpOneLeavesQuitForTheLoop) {
    PostQuitMessage(5);
    // PumpOneMessage stops at the quit without taking it; peeking without removal still finds it,
    // and GetMessage then returns false with the quit code in wParam.
    EXPECT_FALSE(PumpOneMessage());
    MSG msg;
    ASSERT_TRUE(PeekMessage(&msg, false));
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_FALSE(GetMessage(&msg));
    EXPECT_EQ(msg.wParam, 5u);
}

TEST(MessageQueue, NestedLoopEndsOnItsFlagAndPassesQuitOutward) {
    bool modalDone = false;
    std::vector<UINT> seen;
    int nestedResult = -1;
    bool nestedByQuit = false;
    HWND hwnd = CreateTarget([&](HWND self, UINT m, WPARAM, LPARAM) -> LRESULT {
        seen.push_back(m);
        if (m == kMsgA) {  // a modal loop inside a handler
            PostMessage(self, kMsgB, 0, 0);
            // RunMessageLoop takes a done predicate and a pre-translate filter; this inner loop
            // ends once kMsgB has set modalDone.
            RunMessageLoop({[&] { return modalDone; }, {}});
            // second modal loop, ended by WM_QUIT
            PostQuitMessage(11);
            // The quit that ends this never-done loop also reaches the outer loop, which returns
            // 11 too.
            nestedResult = RunMessageLoop({[] { return false; }, {}});
            nestedByQuit = LastLoopEndedByQuit();
        } else if (m == kMsgB) {
            modalDone = true;
        }
        return 0;
    });
    PostMessage(hwnd, kMsgA, 0, 0);
    EXPECT_EQ(RunMessageLoop(), 11);
    EXPECT_EQ(nestedResult, 11);
    EXPECT_TRUE(nestedByQuit);
    EXPECT_EQ(seen, (std::vector<UINT>{kMsgA, kMsgB}));
    DestroyTarget(hwnd);
}

TEST(MessageQueue, PreTranslateConsumesMessages) {
    int dispatched = 0;
    HWND hwnd = CreateTarget([&](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return ++dispatched; });
    PostMessage(hwnd, kMsgA, 0, 0);
    PostMessage(hwnd, kMsgB, 0, 0);
    PostMessage(nullptr, kMsgA, 0, 0);  // a thread message
    PostQuitMessage(0);
    int filtered = 0;
    // The filter returns true only for kMsgA, counting it: the target's kMsgA and the thread
    // message are consumed, leaving kMsgB as the one dispatch.
    RunMessageLoop({{}, [&](MSG& m) { return m.message == kMsgA && ++filtered; }});
    EXPECT_EQ(filtered, 2);
    EXPECT_EQ(dispatched, 1);
    DestroyTarget(hwnd);
}

class MessageQueueTimers : public ::testing::Test {
protected:
    // Every timer in these tests reads the fake clock; TearDown clears it again.
    void SetUp() override { SetClock(&clock); }
    void TearDown() override { SetClock(nullptr); }
    FakeClock clock;
};

TEST_F(MessageQueueTimers, FireOnTheSteppedClockAndReplaceById) {
    std::vector<WPARAM> fired;
    HWND hwnd = CreateTarget([&](HWND, UINT m, WPARAM w, LPARAM) -> LRESULT {
        if (m == WM_TIMER) fired.push_back(w);
        return 0;
    });
    // SetTimer returns the id; timer 1000 has period 200 and timer 1005 period 1000.
    EXPECT_EQ(SetTimer(hwnd, 1000, 200), 1000u);
    SetTimer(hwnd, 1005, 1000);
    EXPECT_FALSE(PumpOneMessage());
    clock.Step(199);
    EXPECT_FALSE(PumpOneMessage());
    clock.Step(1);
    EXPECT_TRUE(PumpOneMessage());
    EXPECT_FALSE(PumpOneMessage());  // one WM_TIMER per period, no backlog
    // 5000 ms covers many periods of both timers, yet each fires just once.
    clock.Step(5000);
    while (PumpOneMessage()) {
    }
    EXPECT_EQ(fired, (std::vector<WPARAM>{1000, 1000, 1005}));

    fired.clear();
    // After the restart with period 500, stepping 300 then 200 fires timer 1000 once, and 1005 no
    // longer fires because it was killed.
    SetTimer(hwnd, 1000, 500);  // re-setting restarts with the new period
    clock.Step(300);
    EXPECT_FALSE(PumpOneMessage());
    EXPECT_TRUE(KillTimer(hwnd, 1005));
    EXPECT_FALSE(KillTimer(hwnd, 1005));
    clock.Step(200);
    while (PumpOneMessage()) {
    }
    EXPECT_EQ(fired, (std::vector<WPARAM>{1000}));

    DestroyTarget(hwnd);  // takes its timers
    clock.Step(10000);
    MSG msg;
    EXPECT_FALSE(PeekMessage(&msg, true));
}

TEST_F(MessageQueueTimers, SteppingTheClockWakesAWaitingLoop) {
    std::atomic<int> ticks{0};
    LoopThread loop([&](HWND self, UINT m, WPARAM, LPARAM) -> LRESULT {
        if (m == WM_TIMER && ++ticks == 2) KillTimer(self, 1);
        return 0;
    });
    // Stepping 100 ms at a time with short sleeps lets the blocked loop wake for each period; the
    // handler kills the timer on the second tick, so the count stays 2.
    SetTimer(loop.hwnd(), 1, 100);
    for (int i = 0; i < 200 && ticks < 2; ++i) {
        clock.Step(100);
        SleepMs(5);
    }
    EXPECT_EQ(ticks.load(), 2);
    loop.Quit();
}

TEST(MessageQueue, FdCallbacksRunOnTheLoopThread) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    std::atomic<DWORD> ranOn{0};
    std::promise<DWORD> started;
    std::thread loop([&] {
        // The watch is registered on the loop thread, so its callback runs there; reading q quits
        // the loop.
        WatchFd(fds[0], kFdRead, [&](int fd, unsigned events) {
            char c;
            ASSERT_TRUE(events & kFdRead);
            ASSERT_EQ(read(fd, &c, 1), 1);
            ranOn = GetCurrentThreadId();
            if (c == 'q') PostQuitMessage(0);
        });
        started.set_value(GetCurrentThreadId());
        RunMessageLoop();
        // Unwatching a registered descriptor reports true.
        EXPECT_TRUE(UnwatchFd(fds[0]));
    });
    const DWORD loopId = started.get_future().get();
    ASSERT_EQ(write(fds[1], "q", 1), 1);
    loop.join();
    EXPECT_EQ(ranOn.load(), loopId);
    close(fds[0]);
    close(fds[1]);
}

// A client library that reads its connection during a call (as Xlib does in
// a round trip) leaves input in its own queue, where poll cannot see it: the
// watch's buffered check runs the callback anyway, with no byte to come.
TEST(MessageQueue, InputAlreadyReadOffTheFdStillRunsItsCallback) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    std::deque<char> clientQueue;
    bool handled = false;
    std::thread loop([&] {
        // The last argument is the buffered check, true while the client queue holds input.
        WatchFd(
            fds[0], kFdRead,
            [&](int fd, unsigned) {
                char c;
                while (clientQueue.empty() && read(fd, &c, 1) == 1) clientQueue.push_back(c);
                if (!clientQueue.empty() && clientQueue.front() == 'q') {
                    handled = true;
                    PostQuitMessage(0);
                }
                clientQueue.clear();
            },
            [&] { return !clientQueue.empty(); });
        ASSERT_EQ(write(fds[1], "q", 1), 1);
        // The "round trip": the byte moves into the client's queue before
        // the loop first waits.
        PostTask(GetCurrentThreadId(), [&] {
            char c;
            if (read(fds[0], &c, 1) == 1) clientQueue.push_back(c);
        });
        SetTimer(nullptr, 1, 3000);  // what a stuck loop would wait for
        MSG msg;
        while (GetMessage(&msg)) {
            // Reaching the timer means the watch never ran; quitting with 1 ends the loop, so
            // handled stays false.
            if (msg.message == WM_TIMER) PostQuitMessage(1);
            DispatchMessage(msg);
        }
        UnwatchFd(fds[0]);
    });
    loop.join();
    EXPECT_TRUE(handled) << "the queued input waited for the fd";
    close(fds[0]);
    close(fds[1]);
}

TEST(MessageQueue, WaitMessageTimesOutAndSeesPosts) {
    // An empty queue times out after 10 ms.
    EXPECT_FALSE(WaitMessage(10));
    const DWORD self = GetCurrentThreadId();
    std::thread poster([self] { PostThreadMessage(self, kMsgA, 1, 0); });
    EXPECT_TRUE(WaitMessage(INFINITE));
    poster.join();
    MSG msg;
    ASSERT_TRUE(GetMessage(&msg));
    EXPECT_EQ(msg.message, kMsgA);
    // A thread message has no target.
    EXPECT_EQ(msg.hwnd, nullptr);
}

TEST(MessageQueue, ManyPostersKeepPerThreadOrderWhileOthersSend) {
    // Each of 8 threads posts 200 messages with lParam counting up from 0 and sends on every
    // tenth, i = 0, 10, ..., 190, so 20 sends each and 160 in all.
    constexpr int kThreads = 8;
    constexpr int kEach = 200;
    std::vector<int> last(kThreads, -1);
    std::atomic<bool> inOrder{true};
    std::atomic<int> sends{0};
    LoopThread loop([&](HWND, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        if (m == kMsgB) return ++sends;
        // last is touched only on the loop thread, so a gap in one thread's lParam sequence shows
        // a message out of order.
        if (static_cast<int>(l) != last[w] + 1) inOrder = false;
        last[w] = static_cast<int>(l);
        return 0;
    });
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                PostMessage(loop.hwnd(), kMsgA, t, i);
                if (i % 10 == 0) {
                    EXPECT_GT(SendMessage(loop.hwnd(), kMsgB, 0, 0), 0);
                }
            }
        });
    }
    for (auto& t : threads) t.join();
    loop.Quit();  // the quit comes after every posted message
    EXPECT_TRUE(inOrder.load());
    EXPECT_EQ(sends.load(), kThreads * kEach / 10);
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(last[t], kEach - 1);
}

}  // namespace
