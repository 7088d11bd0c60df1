#include "practice/work_pool.h"

#include <chrono>

namespace practice {

WorkPool::WorkPool(int threads) {
  for (int i = 1; i < threads; ++i) workers_.push_back(std::make_unique<Worker>());
  for (size_t i = 0; i < workers_.size(); ++i) {
    Worker* self = workers_[i].get();
    self->thread = std::thread([this, self, i] { serve(*self, i); });
  }
}

WorkPool::~WorkPool() {
  stopping_.store(true);
  for (auto& w : workers_) {
    { std::lock_guard<std::mutex> lock(w->mutex); }
    w->wake.notify_one();
  }
  for (auto& w : workers_) w->thread.join();
}

bool WorkPool::claim(uint32_t generation, int& index) {
  uint64_t task = task_.load(std::memory_order_acquire);
  while (true) {
    if (generation_of(task) != generation) return false;
    const int count = int((task >> 16) & 0xffff), next = int(task & 0xffff);
    if (next >= count) return false;
    if (task_.compare_exchange_weak(task, task + 1, std::memory_order_acq_rel)) {
      index = next;
      return true;
    }
  }
}

void WorkPool::work(uint32_t generation) {
  int index;
  while (claim(generation, index)) {
    (*job_)(index);
    // The count is read before this job is counted: once every job is, the caller may already
    // have set the next step's. The caller sets caller_sleeping_ before it looks at done_ a
    // last time, and this looks at caller_sleeping_ after counting: one of the two sees the other.
    const int count = count_;
    if (done_.fetch_add(1) + 1 == count && caller_sleeping_.load()) {
      std::lock_guard<std::mutex> lock(done_mutex_);
      done_wake_.notify_one();
    }
  }
}

void WorkPool::run(int count, const std::function<void(int)>& job,
                   const std::function<void()>& meanwhile) {
  if (workers_.empty() || count <= 1) {
    for (int i = 0; i < count; ++i) job(i);
    return;
  }
  job_ = &job;
  count_ = count;
  done_.store(0);
  const uint32_t generation = generation_of(task_.load()) + 1;
  task_.store(uint64_t(generation) << 32 | uint64_t(count & 0xffff) << 16);
  wake(0);
  work(generation);
  // The last jobs are under way on the workers: wait for them a little awake, then asleep.
  auto all_done = [&] { return done_.load() >= count; };
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::microseconds(300);
  while (!all_done() && std::chrono::steady_clock::now() < give_up) meanwhile();
  if (!all_done()) {
    caller_sleeping_.store(true);
    {
      std::unique_lock<std::mutex> lock(done_mutex_);
      done_wake_.wait(lock, all_done);
    }
    caller_sleeping_.store(false);
  }
}

void WorkPool::wake(size_t index) {
  if (index >= workers_.size()) return;
  Worker& w = *workers_[index];
  { std::lock_guard<std::mutex> lock(w.mutex); }
  w.wake.notify_one();
}

void WorkPool::serve(Worker& self, size_t index) {
  uint32_t last = 0;  // the generation last served
  while (true) {
    {
      std::unique_lock<std::mutex> lock(self.mutex);
      self.wake.wait(lock, [&] { return stopping_.load() || generation_of(task_.load()) != last; });
    }
    if (stopping_.load()) return;
    last = generation_of(task_.load());
    wake(index + 1);
    work(last);
  }
}

}  // namespace practice
