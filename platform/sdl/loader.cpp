// The handle registry and the background loader: handles for every resource, worker threads that
// decode, and the main-thread step that finishes (uploads) what they decoded.
#include "platform.h"
#include "sdl_shared.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

namespace sdlp {
namespace {

// Handles start at 1 so that a zeroed handle variable never names a resource.
constexpr int kFirstHandle = 1;

struct Job {
  int handle = -1;
  std::function<std::unique_ptr<Resource>()> work;
  std::function<bool(Resource&)> finish;
  enum Stage { Queued, Running, Done } stage = Queued;
  bool cancelled = false;  // released while loading: the result is dropped
  std::unique_ptr<Resource> result;
};

struct Slot {
  Kind kind = Kind::Image;
  enum State { Empty, Loading, Ready } state = Empty;
  std::unique_ptr<Resource> resource;
  std::shared_ptr<Job> job;  // while Loading
};

struct Loader {
  std::mutex mutex;
  std::condition_variable workReady;  // workers wait for jobs
  std::condition_variable jobDone;    // the main thread waits for a running job
  std::vector<Slot> slots;            // index = handle - kFirstHandle; never reused
  std::deque<std::shared_ptr<Job>> queue;
  std::vector<std::shared_ptr<Job>> done;  // work finished, main-thread step still to run
  std::vector<std::thread> workers;
  bool stopping = false;
  bool async = false;
  int pending = 0;  // handles still Loading
};

// Ready handles looked up before, remembered per thread: a frame looks up the same few pictures
// hundreds of times (the board's jewels), and the registry's lock is most of what a lookup costs.
// Every release counts, and a remembered lookup from before the last release is not trusted.
std::atomic<std::uint64_t> g_releases{0};
struct Remembered {
  int handle = 0;
  Kind kind = Kind::Image;
  std::uint64_t releases = ~std::uint64_t{0};
  Resource* resource = nullptr;
};
thread_local Remembered t_remembered[16];

// A load's decoding step; whatever it throws counts as a failed load.
std::unique_ptr<Resource> RunWork(const std::function<std::unique_ptr<Resource>()>& work) {
  try {
    return work();
  } catch (...) {
    return nullptr;
  }
}

// Never destroyed: worker threads may still run while the process exits without a shut-down.
Loader& L() {
  static Loader* loader = new Loader;
  return *loader;
}

Slot* SlotOf(Loader& l, int handle) {
  if (handle < kFirstHandle) return nullptr;
  std::size_t index = static_cast<std::size_t>(handle - kFirstHandle);
  if (index >= l.slots.size()) return nullptr;
  Slot& slot = l.slots[index];
  return slot.state == Slot::Empty ? nullptr : &slot;
}

void WorkerLoop() {
  Loader& l = L();
  std::unique_lock<std::mutex> lock(l.mutex);
  for (;;) {
    l.workReady.wait(lock, [&] { return l.stopping || !l.queue.empty(); });
    if (l.stopping) {
      lock.unlock();
      SDL_TLSCleanup();  // SDL keeps per-thread state (its error text) that only this frees
      return;
    }
    std::shared_ptr<Job> job = std::move(l.queue.front());
    l.queue.pop_front();
    job->stage = Job::Running;
    auto work = std::move(job->work);
    lock.unlock();
    std::unique_ptr<Resource> result = RunWork(work);
    work = nullptr;
    lock.lock();
    job->result = std::move(result);
    job->stage = Job::Done;
    l.done.push_back(std::move(job));
    l.jobDone.notify_all();
  }
}

void StartWorkersLocked(Loader& l) {
  if (!l.workers.empty()) return;
  unsigned count = std::thread::hardware_concurrency();
  count = std::clamp(count, 2u, 4u);
  for (unsigned i = 0; i < count; ++i) l.workers.emplace_back(WorkerLoop);
}

// The main-thread step of a job whose work is done. Called without the lock held.
void CompleteJob(const std::shared_ptr<Job>& job) {
  Loader& l = L();
  std::unique_ptr<Resource> result = std::move(job->result);
  auto finish = std::move(job->finish);
  bool cancelled;
  {
    std::lock_guard<std::mutex> lock(l.mutex);
    cancelled = job->cancelled;
  }
  bool ok = false;
  if (!cancelled && result) {
    try {
      ok = !finish || finish(*result);
    } catch (...) {
      ok = false;
    }
  }
  std::unique_ptr<Resource> dropped;
  {
    std::lock_guard<std::mutex> lock(l.mutex);
    Slot* slot = SlotOf(l, job->handle);
    if (!job->cancelled && slot && slot->job == job) {
      slot->job.reset();
      --l.pending;
      if (ok) {
        slot->resource = std::move(result);
        slot->state = Slot::Ready;
      } else {
        slot->state = Slot::Empty;  // a failed load leaves no valid handle
      }
    }
    dropped = std::move(result);
  }
  // `dropped` (a failed or cancelled result) is destroyed here, on the main thread.
}

// Waits for the job of a loading slot, running it here if no worker has taken it yet.
void WaitForJob(std::shared_ptr<Job> job) {
  Loader& l = L();
  std::unique_lock<std::mutex> lock(l.mutex);
  if (job->stage == Job::Queued) {
    auto it = std::find(l.queue.begin(), l.queue.end(), job);
    if (it != l.queue.end()) l.queue.erase(it);
    job->stage = Job::Running;
    auto work = std::move(job->work);
    lock.unlock();
    std::unique_ptr<Resource> result = RunWork(work);
    lock.lock();
    job->result = std::move(result);
    job->stage = Job::Done;
  } else {
    l.jobDone.wait(lock, [&] { return job->stage == Job::Done; });
    auto it = std::find(l.done.begin(), l.done.end(), job);
    if (it != l.done.end()) l.done.erase(it);
  }
  lock.unlock();
  CompleteJob(job);
}

}  // namespace

int StartLoad(Kind kind, std::function<std::unique_ptr<Resource>()> work,
              std::function<bool(Resource&)> finish) {
  Loader& l = L();
  bool async;
  {
    std::lock_guard<std::mutex> lock(l.mutex);
    async = l.async;
  }
  if (!async) {
    std::unique_ptr<Resource> resource;
    try {
      resource = work();
    } catch (...) {
      resource.reset();
    }
    if (!resource) return -1;
    try {
      if (finish && !finish(*resource)) return -1;
    } catch (...) {
      return -1;
    }
    return Register(kind, std::move(resource));
  }
  auto job = std::make_shared<Job>();
  job->work = std::move(work);
  job->finish = std::move(finish);
  std::lock_guard<std::mutex> lock(l.mutex);
  Slot slot;
  slot.kind = kind;
  slot.state = Slot::Loading;
  slot.job = job;
  l.slots.push_back(std::move(slot));
  job->handle = kFirstHandle + static_cast<int>(l.slots.size() - 1);
  ++l.pending;
  l.queue.push_back(job);
  StartWorkersLocked(l);
  l.workReady.notify_one();
  return job->handle;
}

int Register(Kind kind, std::unique_ptr<Resource> resource) {
  if (!resource) return -1;
  Loader& l = L();
  std::lock_guard<std::mutex> lock(l.mutex);
  Slot slot;
  slot.kind = kind;
  slot.state = Slot::Ready;
  slot.resource = std::move(resource);
  l.slots.push_back(std::move(slot));
  return kFirstHandle + static_cast<int>(l.slots.size() - 1);
}

namespace {

// A lookup that was not remembered: through the registry's lock, waiting for a load still
// running. Kept out of Lookup so that a remembered one (nearly every lookup of a frame) is a few
// instructions with no frame of its own.
[[gnu::noinline]] Resource* LookupLocked(int handle, Kind kind, Remembered& remembered) {
  Loader& l = L();
  std::shared_ptr<Job> job;
  {
    std::lock_guard<std::mutex> lock(l.mutex);
    Slot* slot = SlotOf(l, handle);
    if (!slot || slot->kind != kind) return nullptr;
    if (slot->state == Slot::Ready) {
      remembered = Remembered{handle, kind, g_releases.load(std::memory_order_relaxed), slot->resource.get()};
      return slot->resource.get();
    }
    job = slot->job;
  }
  FinishReadyLoads();
  WaitForJob(std::move(job));
  std::lock_guard<std::mutex> lock(l.mutex);
  Slot* slot = SlotOf(l, handle);
  return slot && slot->state == Slot::Ready ? slot->resource.get() : nullptr;
}

}  // namespace

Resource* Lookup(int handle, Kind kind) {
  Remembered& remembered = t_remembered[static_cast<unsigned>(handle) % 16u];
  if (remembered.handle == handle && remembered.kind == kind &&
      remembered.releases == g_releases.load(std::memory_order_acquire))
    return remembered.resource;
  return LookupLocked(handle, kind, remembered);
}

std::vector<int> HandlesOf(Kind kind) {
  Loader& l = L();
  std::lock_guard<std::mutex> lock(l.mutex);
  std::vector<int> handles;
  for (std::size_t i = 0; i < l.slots.size(); ++i) {
    const Slot& slot = l.slots[i];
    if (slot.state != Slot::Empty && slot.kind == kind) handles.push_back(kFirstHandle + static_cast<int>(i));
  }
  return handles;
}

bool Release(int handle) {
  Loader& l = L();
  std::unique_ptr<Resource> dropped;
  {
    std::lock_guard<std::mutex> lock(l.mutex);
    Slot* slot = SlotOf(l, handle);
    if (!slot) return false;
    if (slot->state == Slot::Loading) {
      std::shared_ptr<Job> job = std::move(slot->job);
      job->cancelled = true;
      auto it = std::find(l.queue.begin(), l.queue.end(), job);
      if (it != l.queue.end()) l.queue.erase(it);
      --l.pending;
    }
    dropped = std::move(slot->resource);
    slot->state = Slot::Empty;
    g_releases.fetch_add(1, std::memory_order_release);
  }
  return true;
}

void FinishReadyLoads() {
  Loader& l = L();
  std::vector<std::shared_ptr<Job>> ready;
  {
    std::lock_guard<std::mutex> lock(l.mutex);
    if (l.done.empty()) return;
    ready.swap(l.done);
  }
  for (const auto& job : ready) CompleteJob(job);
}

void ShutdownLoader() {
  Loader& l = L();
  std::vector<std::thread> workers;
  {
    std::lock_guard<std::mutex> lock(l.mutex);
    l.stopping = true;
    for (auto& job : l.queue) job->cancelled = true;
    l.queue.clear();
    workers.swap(l.workers);
  }
  l.workReady.notify_all();
  for (auto& worker : workers) worker.join();
  std::vector<Slot> slots;
  std::vector<std::shared_ptr<Job>> done;
  {
    std::lock_guard<std::mutex> lock(l.mutex);
    // Handles keep counting up across a restart, so an old handle never names a new resource.
    std::vector<Slot> kept(l.slots.size());
    slots.swap(l.slots);
    l.slots = std::move(kept);
    g_releases.fetch_add(1, std::memory_order_release);
    done.swap(l.done);
    l.stopping = false;
    l.async = false;
    l.pending = 0;
  }
  // Newest first, so that nothing outlives what it was made from.
  for (auto it = slots.rbegin(); it != slots.rend(); ++it) it->resource.reset();
  for (auto& job : done) job->result.reset();
}

}  // namespace sdlp

int SetAsyncLoading(int on) {
  sdlp::Loader& l = sdlp::L();
  std::lock_guard<std::mutex> lock(l.mutex);
  l.async = on != 0;
  return 0;
}

int PendingLoadCount() {
  sdlp::FinishReadyLoads();
  sdlp::Loader& l = sdlp::L();
  std::lock_guard<std::mutex> lock(l.mutex);
  return l.pending;
}

int HandleLoadState(int handle) {
  sdlp::FinishReadyLoads();
  sdlp::Loader& l = sdlp::L();
  std::lock_guard<std::mutex> lock(l.mutex);
  sdlp::Slot* slot = sdlp::SlotOf(l, handle);
  if (!slot) return -1;
  return slot->state == sdlp::Slot::Loading ? 1 : 0;
}

int ReleaseHandle(int handle) { return sdlp::Release(handle) ? 0 : -1; }

// The platform keeps no pictures of its own among the handles, so the filter keeps none.
int KeepPlatformImages(int) { return 0; }

int ReleaseHandlesOfKind(int kind, HandleKeepFilter keep) {
  if (kind == kHandleKindShadowMap) return 0;  // this platform makes no shadow maps
  if (kind != kHandleKindImage) return -1;
  for (int handle : sdlp::HandlesOf(sdlp::Kind::Image)) {
    if (keep && keep(handle)) continue;
    sdlp::Release(handle);
  }
  return 0;
}
