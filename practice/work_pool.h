// A few threads that share out the jobs of one step (the perceptor messages of a cycle) with
// the thread that asks for it, and sleep in between. On some virtual machines waking a thread
// that has slept for a millisecond costs the waker a tenth of one, so the caller wakes only the
// first worker, each worker the next, and the caller takes jobs meanwhile: a worker that comes
// late finds fewer jobs left. Workers that spun between steps instead of sleeping made matches
// slower there, as spinning took the cores the players needed.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace practice {

class WorkPool {
 public:
  // `threads` in all, the caller's included (1 or less: every job runs on the caller's).
  explicit WorkPool(int threads);
  ~WorkPool();
  WorkPool(const WorkPool&) = delete;
  WorkPool& operator=(const WorkPool&) = delete;

  int threads() const { return static_cast<int>(workers_.size()) + 1; }
  // Runs job(0) … job(count - 1), each once, on the pool's threads and the caller's, in no set
  // order, and returns when all have ended. At most 65535 jobs. Once no job is left for the
  // caller to take, it calls meanwhile() (something short that does not wait) over and over while
  // the workers end theirs; when that takes long, it sleeps until they have.
  void run(int count, const std::function<void(int)>& job, const std::function<void()>& meanwhile);

 private:
  struct Worker {
    std::thread thread;
    std::mutex mutex;
    std::condition_variable wake;
  };
  // The task word: generation (32 bits), job count (16), next job to take (16).
  static uint32_t generation_of(uint64_t task) { return uint32_t(task >> 32); }
  bool claim(uint32_t generation, int& index);
  void work(uint32_t generation);
  void serve(Worker& self, size_t index);
  void wake(size_t index);

  std::vector<std::unique_ptr<Worker>> workers_;
  std::atomic<uint64_t> task_{0};
  const std::function<void(int)>* job_ = nullptr;
  int count_ = 0;
  std::atomic<int> done_{0};
  std::atomic<bool> stopping_{false};
  std::atomic<bool> caller_sleeping_{false};
  std::mutex done_mutex_;
  std::condition_variable done_wake_;
};

}  // namespace practice
