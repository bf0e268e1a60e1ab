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
//   - the buffer holds kAceInputBytes bytes and stays put while a reader
//     works on it;
//   - Load gets the position as the format keeps it between calls (a word
//     index below kAceRefillWord, a bit index below 32) and how many of the
//     buffer's bytes are real packed bytes;
//   - the buffer has kAceInputSlack zero bytes behind its end;
//   - Fill() is called before the position passes word kAceInputWords - 1,
//     which holds after Due() is handled and one more field of at most 32 bits;
//   - Consume(k) takes at most the available bits, and at most 32;
//   - Peek(k) and Take(k) ask for 1 to 32 bits.
//   What is checked: each of these by an assert (Debug builds). The bits
//   themselves are not checked: past the last real byte they are whatever the
//   buffer holds. Overran() tells whether the bits consumed so far went past
//   the real bytes; the caller asks after each symbol.
//   Refills: once the word index reaches kAceRefillWord, words 1022 and 1023
//   become words 0 and 1 and `refill` delivers the rest (4088 bytes at
//   buffer + 8) as far as packed bytes remain. The format does this the moment
//   the index gets there; the reader may do it a field later (Take and Peek
//   do it first thing, the decoder's loop once per symbol), which reads the
//   same bits, since the carried words are still in place, and makes the same
//   calls to `refill` in the same order, since nothing else reads the packed
//   bytes in between. Store() makes a refill that is due.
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
struct AceReader;
// The reader's packed bytes (archive/ace_reader.h), declared here alone so
// that this header needs nothing of the reader's.
uint32_t ReadPacked(AceReader& ace, void* buffer, uint32_t count);

inline uint32_t LoadAceWord(const unsigned char* buffer, uint32_t index) {
  uint32_t v;
  std::memcpy(&v, buffer + 4 * index, 4);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  v = __builtin_bswap32(v);
#endif
  return v;
}

// The reader's buffer has this many zero bytes behind the format's 4096, so
// that a 64-bit load may start at the last word.
constexpr uint32_t kAceInputSlack = 8;

// The reader, held in locals while it works. Between calls the position is
// kept as word index and bit index. Here the next bits sit in a 64-bit
// register, first bit on top, `avail` of them counted; the bits below those
// are the stream's following bits or zeros, so that a fill can OR the next
// two words in with one unaligned 64-bit load and count the whole ones.
class AceBitReader {
 public:
  // Refills `buffer` from the packed bytes of `reader`'s entry.
  AceBitReader(unsigned char* buffer, AceReader& reader) : buffer_(buffer), reader_(&reader) {}

  void Load(uint32_t wordIndex, uint32_t bitIndex, uint32_t realBytes) {
    assert(wordIndex < kAceRefillWord && bitIndex < 32 && realBytes <= kAceInputBytes);
    realBits_ = 8 * realBytes;
    Seek(32 * wordIndex + bitIndex);
  }

  // The position as word index, bit index and the next 32 bits, after the
  // refill that is due; and the real bytes of the buffer.
  void Store(int16_t* wordIndex, uint32_t* bitIndex, uint32_t* code, uint32_t* realBytes) {
    if (Due()) Refill();
    const uint32_t position = Position();
    *wordIndex = static_cast<int16_t>(position / 32);
    *bitIndex = position % 32;
    *code = static_cast<uint32_t>((Words(position / 32) << (position % 32)) >> 32);
    *realBytes = realBits_ / 8;
  }

  // Bits from the buffer's start to the next unread one.
  uint32_t Position() const { return 32 * next_ - avail_; }
  bool Due() const { return Position() >= 32 * kAceRefillWord; }

  // Words 1022 and 1023 become 0 and 1; the rest as far as packed bytes go.
  // Words the packed bytes do not reach keep their stale contents. Real bytes
  // continue only where the buffer was wholly real: after a short delivery
  // the packed bytes have ended, whatever a later one brings.
  void Refill() {
    const uint32_t position = Position();
    std::memmove(buffer_, buffer_ + kAceRefillBytes, 4 * kAceCarriedWords);
    const uint32_t got = ReadPacked(*reader_, buffer_ + 4 * kAceCarriedWords, kAceRefillBytes);
    const uint32_t carried = realBits_ > 32 * kAceRefillWord ? realBits_ - 32 * kAceRefillWord : 0;
    realBits_ = realBits_ == 8 * kAceInputBytes ? carried + 8 * got : carried;
    Seek(position - 32 * kAceRefillWord);
  }

  // Makes at least 32 bits available (fewer than 32 past word 1023 never
  // happen: a refill is due before).
  void Fill() {
    assert(next_ < kAceInputWords && avail_ < 64);
    bits_ |= Words(next_) >> avail_;
    const uint32_t words = (63 - avail_) / 32;
    next_ += words;
    avail_ += 32 * words;
  }

  // The available bits, first on top.
  uint64_t Top() const { return bits_; }
  uint32_t Available() const { return avail_; }
  void Consume(uint32_t k) {
    assert(k <= avail_ && k <= 32);
    bits_ <<= k;
    avail_ -= k;
  }
  bool Overran() const { return Position() > realBits_; }
  uint32_t RealBits() const { return realBits_; }

  uint32_t Peek(uint32_t k) {
    assert(k >= 1 && k <= 32);
    if (Due()) Refill();
    if (avail_ < k) Fill();
    return static_cast<uint32_t>(bits_ >> (64 - k));
  }
  uint32_t Take(uint32_t k) {
    const uint32_t v = Peek(k);
    Consume(k);
    return v;
  }

 private:
  // Words `word` and `word + 1`, the first on top.
  uint64_t Words(uint32_t word) const {
    assert(word + 2 <= kAceInputWords + kAceInputSlack / 4);
    uint64_t v;
    std::memcpy(&v, buffer_ + 4 * word, 8);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    v = __builtin_bswap64(v);
#endif
    // Little-endian words: the first of the two is the low half.
    return (v << 32) | (v >> 32);
  }

  // Starts afresh at `position`: its word counted, the next one in below it.
  void Seek(uint32_t position) {
    bits_ = Words(position / 32) << (position % 32);
    avail_ = 32 - position % 32;
    next_ = position / 32 + 1;
  }

  unsigned char* buffer_;
  AceReader* reader_;
  uint64_t bits_ = 0;
  uint32_t avail_ = 0;     // 0..63
  uint32_t next_ = 0;      // the first word not wholly in bits_
  uint32_t realBits_ = 0;  // bits of real packed bytes from the buffer's start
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
