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

// What the encoding may hold at once: the files handed to the largest
// Encode call so far (the heap keeps what they took), their packed bytes
// (at most as many again), and an encoder per job running, each about
// kAceEncoderBytes (the match finder's tree and hash heads for the window,
// the history, the parse), as measured on create; so that a create stays
// under 160 MiB.
constexpr size_t kAceEncodeBudget = size_t{152} << 20;
constexpr size_t kAceEncoderBytes = size_t{21} << 20;
// The jobs that run at once on `threads` threads with `fileBytes` of files
// in hand: as many as the budget holds, and at least one.
int AceJobsAtOnce(int threads, size_t fileBytes);

struct AceBatchFile {
  const unsigned char* data = nullptr;  // borrowed until Encode returns
  size_t size = 0;
  std::vector<unsigned char> packed;  // method-1 bytes, when `encoded`
  bool encoded = false;               // false: the file is to be stored
};

class AceBatchEncoder {
 public:
  // threads: at most this many jobs at once (at least one; fewer where the
  // files would take the budget past kAceEncodeBudget). jobBytes: the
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
  size_t mostBytes_ = 0;             // of the largest call's files
};
