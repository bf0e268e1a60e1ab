// The DirectX probe started early on a thread of its own: loading and trying
// the runtime takes a while (most of all under Wine), and the work that does
// not depend on its answer can go on meanwhile. The answer is waited for
// only where it decides something.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>

class DirectXProbeAhead {
 public:
  // Starts `probe` (ProbeDirectXVersion or a stand-in). Where no thread can
  // be started it runs at the first Result() instead, as it always did.
  explicit DirectXProbeAhead(uint32_t (*probe)());
  // Does not wait: a probe still running is left to finish on its own (or to
  // the end of the process); it writes only to state it shares.
  ~DirectXProbeAhead();
  DirectXProbeAhead(const DirectXProbeAhead&) = delete;
  DirectXProbeAhead& operator=(const DirectXProbeAhead&) = delete;

  // The probe's answer, waiting as long as it takes: the same code and the
  // same debug output as the probe called in line.
  uint32_t Result();
  // Whether the answer is in within `limit` (zero: whether it is in now).
  bool Finished(std::chrono::milliseconds limit);

  struct Shared;

 private:
  std::shared_ptr<Shared> shared_;
};
