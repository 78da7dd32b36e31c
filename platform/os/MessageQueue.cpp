/*
 * Emulates a per-thread Windows-style message queue. Each thread that uses it gets a ThreadQueue,
 * registered under a small numeric id, and each handle (HWND) names a WndProc owned by the thread
 * that created it. Posting appends to the owner's deque and bumps its eventfd. Sending to another
 * thread queues a SentRecord, and the sender waits while serving messages sent to itself, so two
 * threads sending to each other still make progress. Retrieval takes sent messages first, then
 * posted items (tasks run inline), then WM_QUIT, then the earliest due timer; Wait polls the
 * eventfd, watched fds and the next timer deadline. The registry mutex and a queue mutex are never
 * held together, and handlers run with no lock held.
 */
#include "platform/os/MessageQueue.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/os/Log.h"
#include "platform/os/Tick.h"
#include "platform/os/UniqueFd.h"

namespace qv::os {
namespace {

class ThreadQueue;

// The receiver writes result and then stores done with release; the sender loads done with
// acquire, so result is visible once done reads true. sender keeps the sending thread's queue
// alive so Complete can still wake it.
struct SentRecord {
    MSG msg{};
    LRESULT result = 0;
    std::atomic<bool> done{false};
    std::shared_ptr<ThreadQueue> sender;
};

// An empty task means an ordinary message.
struct Posted {
    MSG msg{};
    std::function<void()> task;  // set for PostTask entries
};

// due is an absolute NowMs time; period is added again after each delivery.
struct Timer {
    HWND hwnd;
    UINT_PTR id;
    UINT period;
    std::uint64_t due;
};

// busy marks a watch whose callback is running, so a nested Wait on the same thread neither polls
// it nor calls it again. buffered reports input already taken off the fd.
struct FdWatch {
    int fd;
    unsigned events;
    std::shared_ptr<FdCallback> callback;
    FdBuffered buffered;
    bool busy = false;
};

// Shorter periods are raised to this value.
constexpr UINT kMinTimerMs = 10;

class ThreadQueue {
public:
    explicit ThreadQueue(DWORD threadId)
        : id(threadId), wakeFd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
        if (!wakeFd) QV_LOGE("eventfd failed: errno %d", errno);
    }
    ThreadQueue(const ThreadQueue&) = delete;
    ThreadQueue& operator=(const ThreadQueue&) = delete;

    void Wake() const {
        std::uint64_t one = 1;
        [[maybe_unused]] ssize_t n = write(wakeFd.Get(), &one, sizeof one);
    }
    // Every retrieval loop drains before it looks at the queue. A Wake that lands after the look
    // leaves the fd readable, so the following poll returns at once and nothing is missed.
    void Drain() const {
        std::uint64_t value;
        [[maybe_unused]] ssize_t n = read(wakeFd.Get(), &value, sizeof value);
    }

    const DWORD id;
    const UniqueFd wakeFd;

    std::mutex mutex;  // guards everything below except fds
    std::deque<Posted> posted;
    std::deque<std::shared_ptr<SentRecord>> sent;
    bool quit = false;
    int quitCode = 0;
    bool closed = false;
    std::vector<Timer> timers;

    // Touched without the mutex, so only the owning thread may use it.
    std::vector<FdWatch> fds;  // owner thread only
};

struct Target {
    DWORD thread;
    std::shared_ptr<WndProc> proc;
};

// Process-wide state. Never destroyed: thread queues may be torn down by
// thread-exit handlers that run after static destruction has begun.
struct Registry {
    std::mutex mutex;
    std::unordered_map<DWORD, std::shared_ptr<ThreadQueue>> queues;
    std::unordered_map<HWND, Target> targets;
    // Handles only increase, so a destroyed handle is never handed out again in this run.
    std::uintptr_t nextHandle = 0x10000;
};

Registry& Reg() {
    static Registry* registry = new Registry;
    return *registry;
}

// Ids start at 1, so 0 means "no id yet" in t_threadId and "no target" from GetTargetThreadId.
std::atomic<DWORD> g_nextThreadId{1};

void Teardown(const std::shared_ptr<ThreadQueue>& queue);

// Its thread_local destructor tears the queue down at thread exit, so posts to a finished thread
// fail instead of piling up.
struct QueueHolder {
    std::shared_ptr<ThreadQueue> queue;
    ~QueueHolder() {
        if (queue) Teardown(queue);
    }
};

thread_local DWORD t_threadId = 0;
thread_local QueueHolder t_holder;
// How many RunMessageLoop calls are on this thread's stack; more than one makes a loop nested.
thread_local int t_loopDepth = 0;
thread_local bool t_lastLoopQuit = false;

DWORD ThisThreadId() {
    if (t_threadId == 0) t_threadId = g_nextThreadId.fetch_add(1);
    return t_threadId;
}

// Made lazily on the first use by a thread. It is registered before it is stored, so other threads
// can find it from then on.
ThreadQueue& Current() {
    if (!t_holder.queue) {
        auto queue = std::make_shared<ThreadQueue>(ThisThreadId());
        {
            std::lock_guard<std::mutex> guard(Reg().mutex);
            Reg().queues[queue->id] = queue;
        }
        t_holder.queue = std::move(queue);
    }
    return *t_holder.queue;
}

// The calling thread's queue, kept alive for a caller that may run handlers
// (a handler could drop the thread's queue meanwhile).
std::shared_ptr<ThreadQueue> CurrentShared() {
    Current();
    return t_holder.queue;
}

// The returned shared_ptr keeps the queue alive after the lock is released, even when its thread
// tears it down meanwhile.
std::shared_ptr<ThreadQueue> QueueOf(DWORD threadId) {
    std::lock_guard<std::mutex> guard(Reg().mutex);
    auto it = Reg().queues.find(threadId);
    return it == Reg().queues.end() ? nullptr : it->second;
}

std::optional<Target> FindTarget(HWND hwnd) {
    if (!hwnd) return std::nullopt;
    std::lock_guard<std::mutex> guard(Reg().mutex);
    auto it = Reg().targets.find(hwnd);
    if (it == Reg().targets.end()) return std::nullopt;
    return it->second;
}

void Complete(SentRecord& record, LRESULT result) {
    record.result = result;
    record.done.store(true, std::memory_order_release);
    // The wake comes after done, so a sender woken here always sees done as true.
    record.sender->Wake();
}

// The queue first leaves the registry, so new lookups fail. closed is then set under the queue's
// lock, so posts, sends and timers from threads that already hold the pointer are refused. Waiting
// senders are completed with 0 so none blocks forever. Dropped posted items and tasks are
// destroyed outside the lock, when the local deques go out of scope.
void Teardown(const std::shared_ptr<ThreadQueue>& queue) {
    std::vector<std::shared_ptr<WndProc>> procs;  // released outside the lock
    {
        std::lock_guard<std::mutex> guard(Reg().mutex);
        Reg().queues.erase(queue->id);
        for (auto it = Reg().targets.begin(); it != Reg().targets.end();) {
            if (it->second.thread == queue->id) {
                procs.push_back(std::move(it->second.proc));
                it = Reg().targets.erase(it);
            } else {
                ++it;
            }
        }
    }
    std::deque<Posted> posted;
    std::deque<std::shared_ptr<SentRecord>> sent;
    {
        std::lock_guard<std::mutex> guard(queue->mutex);
        queue->closed = true;
        posted.swap(queue->posted);
        sent.swap(queue->sent);
        queue->timers.clear();
    }
    for (auto& record : sent) Complete(*record, 0);
    queue->fds.clear();
}

LRESULT CallTarget(const Target& target, HWND hwnd, UINT message, WPARAM wParam,
                   LPARAM lParam) {
    return (*target.proc)(hwnd, message, wParam, lParam);
}

// Dispatches one message sent from another thread; false when none waits.
bool ProcessOneSent(ThreadQueue& queue) {
    std::shared_ptr<SentRecord> record;
    {
        std::lock_guard<std::mutex> guard(queue.mutex);
        if (queue.sent.empty()) return false;
        record = std::move(queue.sent.front());
        queue.sent.pop_front();
    }
    LRESULT result = 0;
    auto target = FindTarget(record->msg.hwnd);
    if (target && target->thread == queue.id) {
        const MSG& m = record->msg;
        result = CallTarget(*target, m.hwnd, m.message, m.wParam, m.lParam);
    }
    Complete(*record, result);
    return true;
}

enum class Retrieved { Message, Worked, Nothing };

// One step of retrieval: sent messages and tasks are run here (Worked);
// a posted message, WM_QUIT or a due timer is returned (Message).
Retrieved Retrieve(ThreadQueue& queue, MSG* msg, bool remove) {
    bool worked = false;
    while (ProcessOneSent(queue)) worked = true;
    if (worked) return Retrieved::Worked;

    std::function<void()> task;
    {
        std::lock_guard<std::mutex> guard(queue.mutex);
        if (!queue.posted.empty()) {
            Posted& head = queue.posted.front();
            if (head.task) {
                task = std::move(head.task);
                queue.posted.pop_front();
            } else {
                *msg = head.msg;
                if (remove) queue.posted.pop_front();
                return Retrieved::Message;
            }
        } else if (queue.quit) {
            *msg = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(queue.quitCode), 0, GetTickCount()};
            if (remove) queue.quit = false;
            return Retrieved::Message;
        } else {
            const std::uint64_t now = NowMs();
            Timer* due = nullptr;
            for (Timer& t : queue.timers) {
                // The earliest among the due timers wins, and the first in the vector wins a tie:
                // at now=100, timers due at 90 and 95 give the one due at 90.
                if (t.due <= now && (!due || t.due < due->due)) due = &t;
            }
            if (due) {
                *msg = MSG{due->hwnd, WM_TIMER, due->id, 0, static_cast<DWORD>(now)};
                // The next due time counts from now, so missed periods do not pile up: a 10 ms
                // timer seen 35 ms late fires once, and next at now+10.
                if (remove) due->due = now + due->period;
                return Retrieved::Message;
            }
            return Retrieved::Nothing;
        }
    }
    task();
    return Retrieved::Worked;
}

unsigned ToFdEvents(short revents) {
    unsigned events = 0;
    if (revents & POLLIN) events |= kFdRead;
    if (revents & POLLOUT) events |= kFdWrite;
    if (revents & (POLLERR | POLLHUP | POLLNVAL)) events |= kFdError;
    return events;
}

FdWatch* FindWatch(ThreadQueue& queue, int fd) {
    for (FdWatch& w : queue.fds)
        if (w.fd == fd) return &w;
    return nullptr;
}

// Waits for the queue's wake-up, a watched fd or the next timer, at most
// limitMs. Runs the callbacks of ready fds; true when any ran. Without
// `full` only the wake-up counts (a sender waiting for its reply).
bool Wait(ThreadQueue& queue, DWORD limitMs, bool full = true) {
    // A timer that is already due gives a timeout of 0.
    std::uint64_t timeout = limitMs == INFINITE ? UINT64_MAX : limitMs;
    if (full) {
        std::lock_guard<std::mutex> guard(queue.mutex);
        const std::uint64_t now = NowMs();
        for (const Timer& t : queue.timers) {
            const std::uint64_t left = t.due > now ? t.due - now : 0;
            if (left < timeout) timeout = left;
        }
    }
    std::vector<pollfd> fds;
    // buffered has one entry per pollfd, index 0 being the wake fd, so the two vectors share
    // indices.
    std::vector<bool> buffered{false};
    fds.push_back(pollfd{queue.wakeFd.Get(), POLLIN, 0});
    if (full) {
        for (const FdWatch& w : queue.fds) {
            if (w.busy) continue;
            short events = 0;
            if (w.events & kFdRead) events |= POLLIN;
            if (w.events & kFdWrite) events |= POLLOUT;
            fds.push_back(pollfd{w.fd, events, 0});
            // Input already taken off the fd would wait for the next byte.
            buffered.push_back(w.buffered && w.buffered());
            if (buffered.back()) timeout = 0;
        }
    }
    // Timeouts above INT_MAX, INFINITE among them, become -1, which makes poll block with no
    // limit.
    const int pollTimeout = timeout > 0x7FFFFFFF ? -1 : static_cast<int>(timeout);
    const int n = poll(fds.data(), fds.size(), pollTimeout);
    if (n < 0 && errno != EINTR) QV_LOGE("poll failed: errno %d", errno);

    bool ran = false;
    for (std::size_t i = 1; i < fds.size(); ++i) {
        // When poll fails or times out, revents are ignored, but buffered input still reports
        // kFdRead.
        unsigned events = n > 0 ? ToFdEvents(fds[i].revents) : 0;
        if (buffered[i]) events |= kFdRead;
        if (!events) continue;
        // Looked up by fd each time, because a callback may watch or unwatch and so move the
        // vector. The copied callback stays alive even when the watch is replaced during the call.
        FdWatch* watch = FindWatch(queue, fds[i].fd);
        if (!watch || watch->busy) continue;  // unwatched by an earlier callback
        std::shared_ptr<FdCallback> callback = watch->callback;
        watch->busy = true;
        (*callback)(fds[i].fd, events);
        if (FdWatch* after = FindWatch(queue, fds[i].fd)) after->busy = false;
        ran = true;
    }
    return ran;
}

// closed is checked under the same lock that Teardown uses to swap out the deque, so no item lands
// in a torn-down queue.
BOOL PostTo(ThreadQueue& queue, Posted item) {
    {
        std::lock_guard<std::mutex> guard(queue.mutex);
        if (queue.closed) return FALSE;
        queue.posted.push_back(std::move(item));
    }
    queue.Wake();
    return TRUE;
}

// A null hwnd means a thread timer on the caller's queue; otherwise the timer belongs to the owner
// of the target.
std::shared_ptr<ThreadQueue> TimerQueue(HWND hwnd) {
    if (!hwnd) return CurrentShared();
    auto target = FindTarget(hwnd);
    return target ? QueueOf(target->thread) : nullptr;
}

}  // namespace

// Makes the queue too, so the returned id can be posted to at once.
DWORD GetCurrentThreadId() {
    Current();
    return ThisThreadId();
}

void EnsureThreadQueue() { Current(); }

// t_holder is emptied first, so the thread-exit destructor finds nothing left to tear down.
void DestroyThreadQueue() {
    if (!t_holder.queue) return;
    std::shared_ptr<ThreadQueue> queue = std::move(t_holder.queue);
    Teardown(queue);
}

// The caller becomes the owner, and the handler always runs on its thread.
HWND CreateTarget(WndProc proc) {
    if (!proc) return nullptr;
    const DWORD owner = Current().id;
    std::lock_guard<std::mutex> guard(Reg().mutex);
    HWND hwnd = reinterpret_cast<HWND>(Reg().nextHandle++);
    Reg().targets.emplace(hwnd, Target{owner, std::make_shared<WndProc>(std::move(proc))});
    return hwnd;
}

// Drops the target's timers and posted messages but keeps tasks. A sent message already queued
// finds no target and returns 0.
BOOL DestroyTarget(HWND hwnd) {
    std::shared_ptr<WndProc> proc;  // released outside the lock
    DWORD owner = 0;
    {
        std::lock_guard<std::mutex> guard(Reg().mutex);
        auto it = Reg().targets.find(hwnd);
        if (it == Reg().targets.end()) return FALSE;
        owner = it->second.thread;
        proc = std::move(it->second.proc);
        Reg().targets.erase(it);
    }
    if (auto queue = QueueOf(owner)) {
        std::lock_guard<std::mutex> guard(queue->mutex);
        std::erase_if(queue->timers, [hwnd](const Timer& t) { return t.hwnd == hwnd; });
        for (auto it = queue->posted.begin(); it != queue->posted.end();) {
            if (!it->task && it->msg.hwnd == hwnd) {
                it = queue->posted.erase(it);
            } else {
                ++it;
            }
        }
    }
    return TRUE;
}

BOOL IsTarget(HWND hwnd) { return FindTarget(hwnd) ? TRUE : FALSE; }

DWORD GetTargetThreadId(HWND hwnd) {
    auto target = FindTarget(hwnd);
    return target ? target->thread : 0;
}

// A null hwnd posts a thread message to the caller.
BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!hwnd) return PostThreadMessage(GetCurrentThreadId(), message, wParam, lParam);
    auto target = FindTarget(hwnd);
    if (!target) return FALSE;
    auto queue = QueueOf(target->thread);
    if (!queue) return FALSE;
    return PostTo(*queue, Posted{MSG{hwnd, message, wParam, lParam, GetTickCount()}, {}});
}

BOOL PostThreadMessage(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam) {
    auto queue = QueueOf(threadId);
    if (!queue) return FALSE;
    return PostTo(*queue, Posted{MSG{nullptr, message, wParam, lParam, GetTickCount()}, {}});
}

BOOL PostTask(DWORD threadId, std::function<void()> task) {
    if (!task) return FALSE;
    auto queue = QueueOf(threadId);
    if (!queue) return FALSE;
    return PostTo(*queue, Posted{MSG{}, std::move(task)});
}

// A flag, not an entry: a second call before retrieval keeps one quit with the newer code.
void PostQuitMessage(int exitCode) {
    ThreadQueue& queue = Current();
    {
        std::lock_guard<std::mutex> guard(queue.mutex);
        queue.quit = true;
        queue.quitCode = exitCode;
    }
    queue.Wake();
}

// On the owner's own thread the handler is called directly and re-entrantly. An unknown target, a
// missing queue or a closed queue gives 0. While it waits, Wait with full false watches only the
// wake fd, so posted messages, timers and fd callbacks do not run; only messages sent to this
// thread are served.
LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto target = FindTarget(hwnd);
    if (!target) return 0;
    const auto keep = CurrentShared();
    ThreadQueue& self = *keep;
    if (target->thread == self.id) return CallTarget(*target, hwnd, message, wParam, lParam);

    auto queue = QueueOf(target->thread);
    if (!queue) return 0;
    auto record = std::make_shared<SentRecord>();
    record->msg = MSG{hwnd, message, wParam, lParam, GetTickCount()};
    record->sender = keep;
    {
        std::lock_guard<std::mutex> guard(queue->mutex);
        if (queue->closed) return 0;
        queue->sent.push_back(record);
    }
    queue->Wake();
    for (;;) {
        self.Drain();
        while (ProcessOneSent(self)) {
        }
        if (record->done.load(std::memory_order_acquire)) return record->result;
        Wait(self, INFINITE, false);
    }
}

// Runs sent messages and tasks along the way, but dispatches nothing. FALSE only for WM_QUIT.
BOOL GetMessage(MSG* msg) {
    const auto keep = CurrentShared();
    ThreadQueue& queue = *keep;
    for (;;) {
        queue.Drain();
        switch (Retrieve(queue, msg, true)) {
        case Retrieved::Message:
            return msg->message == WM_QUIT ? FALSE : TRUE;
        case Retrieved::Worked:
            continue;
        case Retrieved::Nothing:
            Wait(queue, INFINITE);
            break;
        }
    }
}

BOOL PeekMessage(MSG* msg, bool remove) {
    const auto keep = CurrentShared();
    ThreadQueue& queue = *keep;
    // Polls watched fds once without waiting, so their callbacks run even when messages are
    // pending.
    if (!queue.fds.empty()) Wait(queue, 0);
    for (;;) {
        queue.Drain();
        switch (Retrieve(queue, msg, remove)) {
        case Retrieved::Message:
            return TRUE;
        case Retrieved::Worked:
            continue;
        case Retrieved::Nothing:
            return FALSE;
        }
    }
}

LRESULT DispatchMessage(const MSG& msg) {
    auto target = FindTarget(msg.hwnd);
    if (!target) return 0;
    // A message for another thread's target is sent, so this blocks until the owner has handled
    // it.
    if (target->thread != Current().id) return SendMessage(msg.hwnd, msg.message, msg.wParam, msg.lParam);
    return CallTarget(*target, msg.hwnd, msg.message, msg.wParam, msg.lParam);
}

bool PumpOneMessage() {
    const auto keep = CurrentShared();
    ThreadQueue& queue = *keep;
    queue.Drain();
    MSG msg;
    switch (Retrieve(queue, &msg, true)) {
    case Retrieved::Message:
        if (msg.message == WM_QUIT) {
            // Posted again so an enclosing loop also sees the quit. false means the quit was seen;
            // true means something was handled.
            PostQuitMessage(static_cast<int>(msg.wParam));
            return false;
        }
        DispatchMessage(msg);
        return true;
    case Retrieved::Worked:
        return true;
    case Retrieved::Nothing:
        return !queue.fds.empty() && Wait(queue, 0);
    }
    return false;
}

// The message stays queued, but tasks and sent messages met on the way are run and used up. The
// time left counts from start: a 100 ms limit with 30 ms spent waits at most 70.
bool WaitMessage(DWORD timeoutMs) {
    const auto keep = CurrentShared();
    ThreadQueue& queue = *keep;
    const std::uint64_t start = NowMs();
    for (;;) {
        queue.Drain();
        MSG msg;
        const Retrieved r = Retrieve(queue, &msg, false);
        if (r == Retrieved::Message) return true;
        if (r == Retrieved::Worked) continue;
        DWORD left = INFINITE;
        if (timeoutMs != INFINITE) {
            const std::uint64_t spent = NowMs() - start;
            if (spent >= timeoutMs) return false;
            left = static_cast<DWORD>(timeoutMs - spent);
        }
        Wait(queue, left);
    }
}

int RunMessageLoop(const LoopOptions& options) {
    const auto keep = CurrentShared();
    ThreadQueue& queue = *keep;
    ++t_loopDepth;
    // A nested loop posts the quit again on exit, so the enclosing loop ends too. done is checked
    // only before each retrieval, so a loop waiting in Wait rechecks it only after something wakes
    // it.
    const bool nested = t_loopDepth > 1 || options.done;
    int result = 0;
    bool endedByQuit = false;
    for (;;) {
        if (options.done && options.done()) break;
        queue.Drain();
        MSG msg;
        const Retrieved r = Retrieve(queue, &msg, true);
        if (r == Retrieved::Worked) continue;
        if (r == Retrieved::Nothing) {
            Wait(queue, INFINITE);
            continue;
        }
        if (msg.message == WM_QUIT) {
            result = static_cast<int>(msg.wParam);
            endedByQuit = true;
            if (nested) PostQuitMessage(result);
            break;
        }
        // preTranslate returning true uses up the message.
        if (!(options.preTranslate && options.preTranslate(msg))) DispatchMessage(msg);
    }
    --t_loopDepth;
    // Lets the caller tell a quit from a done-predicate exit.
    t_lastLoopQuit = endedByQuit;
    return result;
}

bool LastLoopEndedByQuit() { return t_lastLoopQuit; }

// The same hwnd and id resets that timer's period and due time. Wake makes a sleeping Wait
// recompute its timeout.
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs) {
    auto queue = TimerQueue(hwnd);
    if (!queue) return 0;
    const UINT period = elapseMs < kMinTimerMs ? kMinTimerMs : elapseMs;
    {
        std::lock_guard<std::mutex> guard(queue->mutex);
        if (queue->closed) return 0;
        const std::uint64_t due = NowMs() + period;
        bool replaced = false;
        for (Timer& t : queue->timers) {
            if (t.hwnd == hwnd && t.id == id) {
                t.period = period;
                t.due = due;
                replaced = true;
            }
        }
        if (!replaced) queue->timers.push_back(Timer{hwnd, id, period, due});
    }
    queue->Wake();
    return id;
}

// Looks up the same queue as SetTimer, so a thread timer must be killed on the thread that set it.
BOOL KillTimer(HWND hwnd, UINT_PTR id) {
    auto queue = TimerQueue(hwnd);
    if (!queue) return FALSE;
    std::lock_guard<std::mutex> guard(queue->mutex);
    const auto removed =
        std::erase_if(queue->timers, [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
    return removed ? TRUE : FALSE;
}

// Each woken loop retrieves again, and its next Wait recomputes timer timeouts from NowMs.
void NotifyClockChanged() {
    std::lock_guard<std::mutex> guard(Reg().mutex);
    for (auto& [id, queue] : Reg().queues) queue->Wake();
}

// The calling thread owns the watch. Watching the same fd again replaces its events, callback and
// buffered test in place, and keeps its busy flag.
BOOL WatchFd(int fd, unsigned events, FdCallback callback, FdBuffered buffered) {
    if (fd < 0 || !callback) return FALSE;
    ThreadQueue& queue = Current();
    auto shared = std::make_shared<FdCallback>(std::move(callback));
    if (FdWatch* watch = FindWatch(queue, fd)) {
        watch->events = events;
        watch->callback = std::move(shared);
        watch->buffered = std::move(buffered);
    } else {
        queue.fds.push_back(FdWatch{fd, events, std::move(shared), std::move(buffered)});
    }
    return TRUE;
}

// May be called from inside the fd's own callback; Wait looks the watch up again after the call.
BOOL UnwatchFd(int fd) {
    ThreadQueue& queue = Current();
    const auto removed = std::erase_if(queue.fds, [fd](const FdWatch& w) { return w.fd == fd; });
    return removed ? TRUE : FALSE;
}

}  // namespace qv::os
