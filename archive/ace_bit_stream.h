// The bit stream of ACE's LZ77 method, both ways: the encoder's writer and
// the decoder's reader.
//
// Layout: packed bytes are little-endian 32-bit words; bits are taken from
// each word's most significant end, the next word's bits following the
// previous word's lowest bit. A field of k bits is read as the next k bits,
// first bit highest.
//
// Reader contract.
//   The caller guarantees:
//   - the buffer holds kAceInputBytes bytes and stays put between Load and Store;
//   - Load gets the position as the format keeps it between calls: a word
//     index below kAceRefillWord and a bit index below 32;
//   - Peek(k) and Consume(k) ask for at most `avail` bits, Peek for at least 1;
//     after Fill() at least 32 bits are available;
//   - Take(k) asks for 1 to 32 bits.
//   What is checked: each of these by an assert (Debug builds). Nothing is
//   checked against the packed bytes themselves: bits past the last packed
//   byte read whatever the buffer holds, and the caller judges whether the
//   bits it consumed were all real (see AceBitReader::ConsumedBits).
//   Refills: when the word index reaches kAceRefillWord, words 1022 and 1023
//   become words 0 and 1 and `refill` delivers the rest (4088 bytes at
//   buffer + 8) as far as packed bytes remain. The reader refills within the
//   same call in which the word index reaches that word, so the refills are
//   the ones the word-index description makes, at the same points relative
//   to everything else the caller reads.
//
// Writer contract.
//   The caller guarantees: Put's count is 0 to 32 (checked by an assert);
//   the bits of `value` above `count` are ignored. Flush() completes the last
//   word with zeros.
#pragma once

#include <cassert>
#include <cstdint>
#include <cstring>
#include <vector>

#include "archive/ace_format.h"

// Delivers up to `count` packed bytes into `buffer`; returns how many.
using AceReadPackedFn = uint32_t (*)(void* buffer, uint32_t count);

inline uint32_t LoadAceWord(const unsigned char* buffer, uint32_t index) {
  uint32_t v;
  std::memcpy(&v, buffer + 4 * index, 4);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  v = __builtin_bswap32(v);
#endif
  return v;
}

// The reader, held in locals while it works. Between calls the position is
// kept as word index and bit index; here the unread bits sit in a 64-bit
// buffer instead, first bit on top and zeros below the `avail` valid ones.
//
// The buffer is refilled when word kAceInputWords is wanted, which is later
// than the moment the word index reaches kAceRefillWord; Store() catches up,
// so that every refill still happens within the same call, and nothing reads
// the packed bytes in between. The words taken are those the word-index
// reader would have seen: words 1022 and 1023 before the refill equal words 0
// and 1 after it.
class AceBitReader {
 public:
  AceBitReader(unsigned char* buffer, AceReadPackedFn refill) : buffer_(buffer), refill_(refill) {}

  void Load(uint32_t wordIndex, uint32_t bitIndex) {
    assert(wordIndex < kAceRefillWord && bitIndex < 32);
    bits_ = ((static_cast<uint64_t>(LoadAceWord(buffer_, wordIndex)) << 32) | LoadAceWord(buffer_, wordIndex + 1))
            << bitIndex;
    avail_ = 64 - bitIndex;
    next_ = wordIndex + 2;
  }

  // The position as word index, bit index and the next 32 bits.
  void Store(int16_t* wordIndex, uint32_t* bitIndex, uint32_t* code) {
    uint32_t position = 32 * next_ - avail_;  // in bits from the buffer's start
    if (position >= 32 * kAceRefillWord) {
      Refill();
      position -= 32 * kAceRefillWord;
    }
    const uint32_t word = position / 32;
    const uint32_t bit = position % 32;
    *wordIndex = static_cast<int16_t>(word);
    *bitIndex = bit;
    *code = bit == 0 ? LoadAceWord(buffer_, word)
                     : (LoadAceWord(buffer_, word) << bit) | (LoadAceWord(buffer_, word + 1) >> (32 - bit));
  }

  void Fill() {
    if (avail_ >= 32) return;
    if (next_ == kAceInputWords) {
      Refill();
      next_ = kAceCarriedWords;
    }
    bits_ |= static_cast<uint64_t>(LoadAceWord(buffer_, next_)) << (32 - avail_);
    avail_ += 32;
    ++next_;
  }

  uint32_t Peek(uint32_t k) const {
    assert(k >= 1 && k <= avail_);
    return static_cast<uint32_t>(bits_ >> (64 - k));
  }
  void Consume(uint32_t k) {
    assert(k <= avail_);
    bits_ <<= k;
    avail_ -= k;
  }
  uint32_t Take(uint32_t k) {
    assert(k >= 1 && k <= 32);
    Fill();
    const uint32_t v = Peek(k);
    Consume(k);
    return v;
  }

 private:
  // Words 1022 and 1023 become 0 and 1; the rest as far as packed bytes go.
  // Words the packed bytes do not reach keep their stale contents.
  void Refill() {
    std::memmove(buffer_, buffer_ + kAceRefillBytes, 4 * kAceCarriedWords);
    refill_(buffer_ + 4 * kAceCarriedWords, kAceRefillBytes);
  }

  unsigned char* buffer_;
  AceReadPackedFn refill_;
  uint64_t bits_ = 0;
  uint32_t avail_ = 0;  // 0..64
  uint32_t next_ = 0;   // the word that enters bits_ next, 2..kAceInputWords
};

// The encoder's writer: the exact inverse of the reader.
class AceBitWriter {
 public:
  explicit AceBitWriter(std::vector<unsigned char>* out) : out_(out) {}

  // Appends the low `count` bits of `value`, first bit first.
  void Put(uint32_t value, int count) {
    assert(count >= 0 && count <= 32);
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
