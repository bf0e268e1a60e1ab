// The bit writer of the ACE encoder: the exact inverse of the decoder's bit
// reader, which sees the packed bytes as little-endian 32-bit words and takes
// bits from each word's most significant end.
#pragma once

#include <cstdint>
#include <vector>

class AceBitWriter {
 public:
  explicit AceBitWriter(std::vector<unsigned char>* out) : out_(out) {}

  // Appends the low `count` bits of `value` (count 0..32), first bit first.
  void Put(uint32_t value, int count) {
    if (count == 0) return;
    acc_ = (acc_ << count) | (value & (count == 32 ? 0xFFFFFFFFu : (1u << count) - 1));
    filled_ += count;
    if (filled_ >= 32) {
      filled_ -= 32;
      const uint32_t word = static_cast<uint32_t>(acc_ >> filled_);
      const unsigned char bytes[4] = {static_cast<unsigned char>(word), static_cast<unsigned char>(word >> 8),
                                      static_cast<unsigned char>(word >> 16), static_cast<unsigned char>(word >> 24)};
      out_->insert(out_->end(), bytes, bytes + 4);
      acc_ &= (uint64_t{1} << filled_) - 1;
    }
  }

  // Completes the last word with zero bits. The decoder's look-ahead past the
  // final bit never decides anything: every code it meets is complete.
  void Flush() {
    if (filled_ > 0) Put(0, 32 - filled_);
  }

  uint64_t BitCount() const { return out_->size() * 8u + static_cast<uint64_t>(filled_); }

 private:
  std::vector<unsigned char>* out_;
  uint64_t acc_ = 0;
  int filled_ = 0;
};
