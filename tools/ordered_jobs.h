// Jobs run one after another on a thread of their own, in the order they were
// given: acepack extract decodes the next entries while the last ones are
// written. The jobs waiting hold at most a set number of bytes.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

class OrderedJobs {
 public:
  // `byteLimit`: how many bytes the waiting jobs may hold between them; a job
  // larger than that waits until it is alone.
  explicit OrderedJobs(size_t byteLimit);
  ~OrderedJobs();  // runs every job given, as Finish
  OrderedJobs(const OrderedJobs&) = delete;
  OrderedJobs& operator=(const OrderedJobs&) = delete;

  // Queues `job`, which holds `bytes` until it has run; waits for room first.
  void Add(size_t bytes, std::function<void()> job);
  // Returns once every job given has run; no job may be added after it.
  void Finish();

 private:
  struct Job {
    size_t bytes;
    std::function<void()> run;
  };
  void Work();

  const size_t limit_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Job> waiting_;
  size_t held_ = 0;  // bytes of the waiting jobs and the one running
  bool finishing_ = false;
  std::thread worker_;
};
