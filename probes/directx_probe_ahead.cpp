#include "probes/directx_probe_ahead.h"

#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

struct DirectXProbeAhead::Shared {
  uint32_t (*probe)() = nullptr;
  std::mutex mutex;
  std::condition_variable answered;
  bool started = false;  // a thread runs the probe
  bool done = false;
  uint32_t version = 0;
};

namespace {

void RunProbe(const std::shared_ptr<DirectXProbeAhead::Shared>& shared) {
  // The probe initialises COM itself, on whichever thread runs it, and
  // leaves that thread as it found it.
  const uint32_t version = shared->probe();
  {
    const std::lock_guard<std::mutex> hold(shared->mutex);
    shared->version = version;
    shared->done = true;
  }
  shared->answered.notify_all();
}

}  // namespace

DirectXProbeAhead::DirectXProbeAhead(uint32_t (*probe)()) : shared_(std::make_shared<Shared>()) {
  shared_->probe = probe;
  try {
    std::thread(RunProbe, shared_).detach();
    shared_->started = true;
  } catch (const std::system_error&) {
    // No thread to be had: Result() probes in line.
  }
}

DirectXProbeAhead::~DirectXProbeAhead() = default;

uint32_t DirectXProbeAhead::Result() {
  if (!shared_->started) {
    std::unique_lock<std::mutex> hold(shared_->mutex);
    if (!shared_->done) {
      hold.unlock();
      RunProbe(shared_);
    }
  }
  std::unique_lock<std::mutex> hold(shared_->mutex);
  shared_->answered.wait(hold, [this] { return shared_->done; });
  return shared_->version;
}

bool DirectXProbeAhead::Finished(std::chrono::milliseconds limit) {
  std::unique_lock<std::mutex> hold(shared_->mutex);
  return shared_->answered.wait_for(hold, limit, [this] { return shared_->done; });
}
