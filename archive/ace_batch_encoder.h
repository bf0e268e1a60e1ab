// Encodes an archive's files several at a time. The files are cut into jobs
// of about kAceJobBytes, at file bounds; each job is encoded by an encoder of
// its own, which in a solid archive first takes in the window of bytes
// before the job as history. Where the jobs are cut depends only on the
// files' sizes, so the packed bytes never depend on the number of threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "archive/ace_encoder.h"

constexpr size_t kAceJobBytes = size_t{2} << 20;

struct AceBatchFile {
  const unsigned char* data = nullptr;  // borrowed until Encode returns
  size_t size = 0;
  std::vector<unsigned char> packed;  // method-1 bytes, when `encoded`
  bool encoded = false;               // false: the file is to be stored
};

class AceBatchEncoder {
 public:
  // threads: at most this many jobs at once (at least one). jobBytes: the
  // least a job holds (tests take small jobs, to have several at little cost).
  AceBatchEncoder(const AceEncoderSettings& settings, bool solid, int threads, size_t jobBytes = kAceJobBytes);

  // Encodes `files`, which follow the files of the earlier calls in the
  // archive. A job that runs out of memory leaves its files to be stored.
  void Encode(std::vector<AceBatchFile>* files);

 private:
  void EncodeJob(std::vector<AceBatchFile>* files, size_t first, size_t last) const;
  void KeepTail(const std::vector<AceBatchFile>& files);

  AceEncoderSettings settings_;
  bool solid_;
  int threads_;
  size_t jobBytes_;
  std::vector<unsigned char> tail_;  // the last window of bytes before these files (solid archives)
};
