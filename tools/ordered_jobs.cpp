/*
 * Hands jobs from the threads calling Add to one worker, with a single mutex and condition
 * variable guarding the queue, the byte count and the finishing flag.
 */
#include "tools/ordered_jobs.h"

#include <utility>

OrderedJobs::OrderedJobs(size_t byteLimit) : limit_(byteLimit), worker_([this] { Work(); }) {}

OrderedJobs::~OrderedJobs() { Finish(); }

void OrderedJobs::Add(size_t bytes, std::function<void()> job) {
  std::unique_lock<std::mutex> lock(mutex_);
  // With a limit of 100 and 80 held, a job of 30 waits; held_ == 0 admits an oversized one.
  changed_.wait(lock, [&] { return held_ == 0 || held_ + bytes <= limit_; });
  held_ += bytes;
  waiting_.push_back(Job{bytes, std::move(job)});
  changed_.notify_all();
}

void OrderedJobs::Finish() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    finishing_ = true;
    changed_.notify_all();
  }
  // A second call, such as the destructor's, finds the thread already joined.
  if (worker_.joinable()) worker_.join();
}

void OrderedJobs::Work() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [&] { return !waiting_.empty() || finishing_; });
    if (waiting_.empty()) return;  // finishing, and nothing left
    Job job = std::move(waiting_.front());
    waiting_.pop_front();
    lock.unlock();
    job.run();
    job.run = nullptr;  // its bytes go before the room is given back
    lock.lock();
    held_ -= job.bytes;
    changed_.notify_all();
  }
}
