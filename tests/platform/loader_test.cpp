// The handle registry and background loader, driven with work that the test holds back: load
// states, the pending count, failures, releases while loading, and where resources die.
#include "platform.h"
#include "sdl_shared.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// Work that waits until the test opens the gate.
struct Gate {
  // Guards the flag below, which is set by the test and read by the threads doing the loads.
  std::mutex mutex;
  std::condition_variable cv;
  bool open = false;
  // The flag changes under the mutex, so a waiter cannot check it, miss the notification and then
  // sleep for good. Several loads may share one gate, so all are woken. A gate stays open once
  // opened.
  void Open() {
    std::lock_guard<std::mutex> lock(mutex);
    open = true;
    cv.notify_all();
  }
  void Wait() {
    std::unique_lock<std::mutex> lock(mutex);
    // The condition covers false wake-ups and also a gate opened before anyone waits, in which
    // case this returns at once.
    cv.wait(lock, [&] { return open; });
  }
};

// The counters are atomic because a Probe can be made on a worker thread while the test reads
// them.
std::atomic<int> g_alive{0};
std::atomic<int> g_diedOffMain{0};
std::thread::id g_mainThread;

struct Probe : sdlp::Resource {
  int value;
  explicit Probe(int v) : value(v) { ++g_alive; }
  ~Probe() override {
    --g_alive;
    // Resources must die on the main thread. The destructor just counts breaches, and the
    // tear-down reports them for every test.
    if (std::this_thread::get_id() != g_mainThread) ++g_diedOffMain;
  }
};

class Loader : public ::testing::Test {
 protected:
  void SetUp() override {
    g_mainThread = std::this_thread::get_id();
    g_alive = 0;
    g_diedOffMain = 0;
  }
  void TearDown() override {
    // The loader goes first: it still holds the resources of live handles, so the counts mean
    // nothing until it has let them go.
    sdlp::ShutdownLoader();
    EXPECT_EQ(g_alive, 0);
    EXPECT_EQ(g_diedOffMain, 0) << "a resource was destroyed off the main thread";
  }
  // A load fails in one of two ways here: the work returns nothing, so no Probe ever exists, or
  // the finish step rejects a Probe already made. The gate is held by pointer and must outlive the
  // work; a null gate means no waiting.
  static int Queue(Gate* gate, bool workSucceeds, bool finishSucceeds = true) {
    return sdlp::StartLoad(
        sdlp::Kind::Image,
        [gate, workSucceeds]() -> std::unique_ptr<sdlp::Resource> {
          if (gate) gate->Wait();
          if (!workSucceeds) return nullptr;
          return std::make_unique<Probe>(7);
        },
        [finishSucceeds](sdlp::Resource&) { return finishSucceeds; });
  }
  static void WaitUntilNothingPending() {
    // Gives up after 5000 waits of a millisecond without reporting it, so callers check the count
    // or the states afterwards.
    for (int i = 0; i < 5000 && PendingLoadCount() != 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
};

TEST_F(Loader, LoadingAtOnceGivesAHandleOrMinusOne) {
  SetAsyncLoading(0);
  int ok = Queue(nullptr, true);
  ASSERT_NE(ok, -1);
  EXPECT_EQ(HandleLoadState(ok), 0);
  EXPECT_EQ(Queue(nullptr, false), -1);
  EXPECT_EQ(Queue(nullptr, true, false), -1);
  EXPECT_EQ(PendingLoadCount(), 0);
  EXPECT_EQ(g_alive, 1);  // the failed ones were dropped
}

TEST_F(Loader, BackgroundStatesAndPendingCount) {
  Gate gate;
  SetAsyncLoading(1);
  int good = Queue(&gate, true);
  int badWork = Queue(&gate, false);
  int badFinish = Queue(&gate, true, false);
  SetAsyncLoading(0);
  ASSERT_NE(good, -1);
  ASSERT_NE(badWork, -1);
  ASSERT_NE(badFinish, -1);
  EXPECT_EQ(PendingLoadCount(), 3);
  EXPECT_EQ(HandleLoadState(good), 1);
  // While the gate is closed a load that will fail looks like any other, since its work has not
  // returned yet.
  EXPECT_EQ(HandleLoadState(badWork), 1);
  gate.Open();
  WaitUntilNothingPending();
  EXPECT_EQ(PendingLoadCount(), 0);
  EXPECT_EQ(HandleLoadState(good), 0);
  EXPECT_EQ(HandleLoadState(badWork), -1);  // a failed load leaves no valid handle
  EXPECT_EQ(HandleLoadState(badFinish), -1);
  auto* probe = static_cast<Probe*>(sdlp::Lookup(good, sdlp::Kind::Image));
  ASSERT_NE(probe, nullptr);
  EXPECT_EQ(probe->value, 7);
  // One Probe remains: the failed work made none, and the one turned down by its finish step has
  // been destroyed.
  EXPECT_EQ(g_alive, 1);
}

TEST_F(Loader, LookupWaitsForTheLoad) {
  Gate gate;
  SetAsyncLoading(1);
  int handle = Queue(&gate, true);
  SetAsyncLoading(0);
  // The main thread is about to block in Lookup, so another thread has to open the gate.
  std::thread opener([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    gate.Open();
  });
  EXPECT_NE(sdlp::Lookup(handle, sdlp::Kind::Image), nullptr);
  EXPECT_EQ(HandleLoadState(handle), 0);
  // Nothing polled or pumped in between, so Lookup itself has completed the load and taken it off
  // the count.
  EXPECT_EQ(PendingLoadCount(), 0);
  opener.join();
}

TEST_F(Loader, LookupOfAQueuedLoadRunsItAtOnce) {
  // Occupy every worker, so the last load is still queued when it is looked up.
  Gate busy;
  SetAsyncLoading(1);
  std::vector<int> blockers;
  for (int i = 0; i < 8; ++i) blockers.push_back(Queue(&busy, true));
  int queued = Queue(nullptr, true);
  SetAsyncLoading(0);
  // The gate opens only further down. If this call waited for a free worker, it would never
  // return.
  EXPECT_NE(sdlp::Lookup(queued, sdlp::Kind::Image), nullptr);
  EXPECT_EQ(HandleLoadState(queued), 0);
  // The eight blocked loads still count; just the one looked up has left the queue.
  EXPECT_EQ(PendingLoadCount(), 8);
  busy.Open();
  WaitUntilNothingPending();
  EXPECT_EQ(PendingLoadCount(), 0);
}

TEST_F(Loader, ReleasingWhileLoadingDropsTheResult) {
  Gate gate;
  SetAsyncLoading(1);
  int handle = Queue(&gate, true);
  SetAsyncLoading(0);
  std::this_thread::sleep_for(std::chrono::milliseconds(5));  // most likely running by now
  EXPECT_EQ(ReleaseHandle(handle), 0);
  EXPECT_EQ(HandleLoadState(handle), -1);
  // The count drops at the release, although the work itself may still be waiting at the gate.
  EXPECT_EQ(PendingLoadCount(), 0);
  gate.Open();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // The work has had time to end by now, so this would take in its result. The released handle
  // must stay invalid, and the tear-down checks that the Probe is gone.
  sdlp::FinishReadyLoads();
  EXPECT_EQ(HandleLoadState(handle), -1);
  EXPECT_EQ(sdlp::Lookup(handle, sdlp::Kind::Image), nullptr);
  EXPECT_EQ(ReleaseHandle(handle), -1);
}

TEST_F(Loader, HandlesAreCheckedByKindAndNeverReused) {
  int image = sdlp::Register(sdlp::Kind::Image, std::make_unique<Probe>(1));
  int font = sdlp::Register(sdlp::Kind::Font, std::make_unique<Probe>(2));
  EXPECT_NE(image, font);
  EXPECT_EQ(sdlp::Lookup(image, sdlp::Kind::Font), nullptr);
  EXPECT_NE(sdlp::Lookup(font, sdlp::Kind::Font), nullptr);
  EXPECT_EQ(sdlp::HandlesOf(sdlp::Kind::Font), std::vector<int>{font});
  EXPECT_EQ(ReleaseHandle(image), 0);
  int next = sdlp::Register(sdlp::Kind::Image, std::make_unique<Probe>(3));
  // The number of a released handle is not given out again, so a stale copy cannot come to mean a
  // newer resource.
  EXPECT_NE(next, image);
  EXPECT_EQ(HandleLoadState(image), -1);
  for (int bad : {-1, 0, 999999}) EXPECT_EQ(HandleLoadState(bad), -1) << bad;
  // A null resource gets no handle, which lets a failed creation be passed straight in.
  EXPECT_EQ(sdlp::Register(sdlp::Kind::Image, nullptr), -1);
}

TEST_F(Loader, ShutdownWithLoadsQueuedAndRunningEndsCleanly) {
  Gate gate;
  SetAsyncLoading(1);
  for (int i = 0; i < 20; ++i) Queue(&gate, true);
  SetAsyncLoading(0);
  // ShutdownLoader blocks the main thread until running work ends, and that work waits at the
  // gate. Without this second thread neither would ever finish.
  std::thread opener([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    gate.Open();
  });
  sdlp::ShutdownLoader();  // joins the running work, drops the queued
  opener.join();
  EXPECT_EQ(PendingLoadCount(), 0);
  // The loader works again afterwards.
  SetAsyncLoading(1);
  // A load that completes here shows that shutdown has not left the loader stopped: it takes new
  // work and runs it.
  int after = Queue(nullptr, true);
  SetAsyncLoading(0);
  WaitUntilNothingPending();
  EXPECT_EQ(HandleLoadState(after), 0);
}

}  // namespace
