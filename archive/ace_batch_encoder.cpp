/*
 * Packs a batch of files on several threads, one job at a time per thread. Encode cuts the batch,
 * then the calling thread and its helpers draw job numbers from a shared counter and run
 * EncodeJob, which writes only to its own job's files. Solid jobs may read tail_, the window kept
 * from earlier calls, so KeepTail replaces it only after the helpers are joined. Calls must come
 * in archive order, since each leaves the history for the next.
 */
#include "archive/ace_batch_encoder.h"

#include <algorithm>
#include <atomic>
#include <new>
#include <system_error>
#include <thread>

namespace {

struct Job {
  size_t first, last;  // files [first, last)
};

// Cuts the files into jobs of at least jobBytes (the last may be smaller).
std::vector<Job> CutJobs(const std::vector<AceBatchFile>& files, size_t jobBytes) {
  // With jobBytes 100, files of 60, 50 and 30 bytes give the jobs [0, 2) and [2, 3).
  std::vector<Job> jobs;
  size_t first = 0, bytes = 0;
  for (size_t k = 0; k < files.size(); ++k) {
    bytes += files[k].size;
    if (bytes >= jobBytes) {
      jobs.push_back({first, k + 1});
      first = k + 1;
      bytes = 0;
    }
  }
  if (first < files.size()) jobs.push_back({first, files.size()});
  return jobs;
}

struct Piece {
  const unsigned char* data;
  size_t size;
};

}  // namespace

int AceJobsAtOnce(int threads, size_t fileBytes) {
  // Testing against half the budget first keeps 2 * fileBytes from overflowing. 20 MiB of files
  // leave 112 MiB, room for 5 encoders; from 76 MiB on none fits, and the clamp still grants one.
  const size_t held = fileBytes <= kAceEncodeBudget / 2 ? 2 * fileBytes : kAceEncodeBudget;
  const size_t fit = (kAceEncodeBudget - held) / kAceEncoderBytes;
  return static_cast<int>(std::clamp<size_t>(fit, 1, static_cast<size_t>(std::max(1, threads))));
}

AceBatchEncoder::AceBatchEncoder(const AceEncoderSettings& settings, bool solid, int threads, size_t jobBytes)
    : settings_(settings), solid_(solid), threads_(std::max(1, threads)), jobBytes_(jobBytes) {}

void AceBatchEncoder::EncodeJob(std::vector<AceBatchFile>* files, size_t first, size_t last) const {
  try {
    AceEncoder encoder(settings_);
    if (solid_) {
      // The window before the job, oldest bytes first.
      std::vector<Piece> history;
      size_t want = kAceWindowSize;
      // Walks backwards from the job, so the pieces are gathered newest first and must be handed
      // over in reverse.
      for (size_t k = first; k > 0 && want > 0; --k) {
        const AceBatchFile& f = (*files)[k - 1];
        const size_t n = std::min(want, f.size);
        history.push_back({f.data + f.size - n, n});
        want -= n;
      }
      if (want > 0) {
        const size_t n = std::min(want, tail_.size());
        history.push_back({tail_.data() + tail_.size() - n, n});
      }
      for (auto it = history.rbegin(); it != history.rend(); ++it) encoder.AddStored(it->data, it->size);
    }
    for (size_t k = first; k < last; ++k) {
      AceBatchFile& f = (*files)[k];
      if (!solid_) encoder.Reset();
      f.encoded = encoder.EncodeEntry(f.data, f.size, &f.packed);
    }
  } catch (const std::bad_alloc&) {
    // Files of the job that were already packed are given up too; the swap frees their memory,
    // which clear() would keep.
    for (size_t k = first; k < last; ++k) {
      (*files)[k].encoded = false;
      std::vector<unsigned char>().swap((*files)[k].packed);
    }
  }
}

void AceBatchEncoder::Encode(std::vector<AceBatchFile>* files) {
  const std::vector<Job> jobs = CutJobs(*files, jobBytes_);
  std::atomic<size_t> next{0};
  const auto work = [&] {
    for (size_t j; (j = next++) < jobs.size();) EncodeJob(files, jobs[j].first, jobs[j].last);
  };
  size_t bytes = 0;
  for (const AceBatchFile& f : *files) bytes += f.size;
  mostBytes_ = std::max(mostBytes_, bytes);
  const size_t atOnce = static_cast<size_t>(AceJobsAtOnce(threads_, mostBytes_));
  std::vector<std::thread> helpers;
  // The calling thread works too: 5 jobs with 3 at once start 2 helpers.
  const size_t extra = std::min(jobs.size(), atOnce) - (jobs.empty() ? 0 : 1);
  for (size_t t = 0; t < extra; ++t) {
    try {
      helpers.emplace_back(work);
    } catch (const std::system_error&) {
      break;  // fewer threads: the jobs still all get done
    }
  }
  work();
  for (std::thread& t : helpers) t.join();
  if (solid_) KeepTail(*files);
}

void AceBatchEncoder::KeepTail(const std::vector<AceBatchFile>& files) {
  std::vector<unsigned char> tail;
  size_t want = kAceWindowSize;
  // Leaves in `want` what the new files lack of a full window. With a window of 100, files of 30
  // and an old tail of 90, the last 70 old bytes stay and the 30 new ones follow.
  for (size_t k = files.size(); k > 0 && want > 0; --k) want -= std::min(want, files[k - 1].size);
  const size_t fromOld = std::min(want, tail_.size());
  tail.insert(tail.end(), tail_.end() - static_cast<std::ptrdiff_t>(fromOld), tail_.end());
  want = kAceWindowSize - fromOld;
  // The files' bytes, oldest first, of which the last `want` count.
  size_t skip = 0;
  size_t total = 0;
  for (const AceBatchFile& f : files) total += f.size;
  if (total > want) skip = total - want;
  for (const AceBatchFile& f : files) {
    const size_t drop = std::min(skip, f.size);
    skip -= drop;
    tail.insert(tail.end(), f.data + drop, f.data + f.size);
  }
  tail_.swap(tail);
}
