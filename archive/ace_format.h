// The numbers and rules of the ACE archive format that the header reader, the
// decoder and the encoder share. Nothing else defines them; every size that
// follows from another is derived here or tied to it by a static_assert.
#pragma once

#include <cstdint>

// ---- header frame and fields ------------------------------------------------

// Every header: CRC (2 bytes), N (2 bytes), then N bytes from the type on.
constexpr uint32_t kAceFrameBytes = 4;
constexpr uint8_t kAceMainHeaderType = 0;
constexpr uint8_t kAceFileHeaderType = 1;

constexpr uint16_t kAceFlagPackedSize = 0x0001;  // a 32-bit packed size follows the flags
constexpr uint16_t kAceFlagContinued = 0x2000;   // file: the packed bytes go on after the next header
constexpr uint16_t kAceFlagRefused = 0x4000;     // file: the entry is not to be extracted
constexpr uint16_t kAceFlagSolid = 0x8000;       // main: one window for all entries

// File attributes: a folder entry carries this bit (and no bytes).
constexpr uint32_t kAceAttrDirectory = 0x10;

// The reader keeps and decodes the first kAceHeaderKeep of the N bytes.
constexpr uint32_t kAceHeaderKeep = 2040;
// Fixed fields after the frame: type, flags, and the rest up to the text
// length (main) or the name length (file). The text or name follows them.
constexpr uint32_t kAceMainFixed = 27;
constexpr uint32_t kAceFileFixed = 31;
static_assert(kAceFileFixed < kAceHeaderKeep && kAceMainFixed < kAceHeaderKeep, "fixed fields must be kept");
// The longest name an entry's name buffer holds (the buffer is one more).
constexpr uint32_t kAceNameMax = 511;
// Change kAceHeaderKeep or kAceFileFixed, check that a whole kAceNameMax name still fits.
static_assert(kAceFileFixed + kAceNameMax <= kAceHeaderKeep, "a longest name must fit the kept header bytes");

constexpr char kAceSignature[7] = {'*', '*', 'A', 'C', 'E', '*', '*'};
constexpr uint32_t kAceSignatureOffset = 7;  // from the header's first byte
constexpr uint32_t kAceVolumeByte = 13;      // main header, counted from the type byte
constexpr uint32_t kAceSearchLimit = 65536;  // the signature lies in this many first bytes
constexpr uint32_t kAceSearchWindow = 1024;  // bytes the search looks at at once
static_assert(kAceSearchWindow % 2 == 0 && kAceSearchWindow / 2 >= sizeof kAceSignature,
              "half the search window is carried over and must hold a signature");

// ---- dictionary ---------------------------------------------------------------

// Method 0 is stored, method 1 LZ77; nothing else is read.
constexpr uint8_t kAceMethodStored = 0;
constexpr uint8_t kAceMethodLz77 = 1;
// The dictionary is 2^((parameter & kAceParameterMask) + kAceMinWindowBits) bytes.
constexpr uint16_t kAceParameterMask = 15;
constexpr int kAceMinWindowBits = 10;
constexpr int kAceMaxWindowBits = 20;  // the window the installer allocates, and the archiver's
constexpr uint16_t kAceDictionaryParameter = kAceMaxWindowBits - kAceMinWindowBits;
constexpr uint32_t kAceWindowSize = 1u << kAceMaxWindowBits;
static_assert(kAceDictionaryParameter <= kAceParameterMask, "the parameter holds the window");
// The dictionary's size in bits, from an entry's method parameter.
constexpr int AceDictionaryBits(uint16_t parameter) { return (parameter & kAceParameterMask) + kAceMinWindowBits; }
static_assert(AceDictionaryBits(kAceDictionaryParameter) == kAceMaxWindowBits,
              "the archiver's parameter names its window");

// ---- bit stream ---------------------------------------------------------------

// Packed bytes are read as little-endian 32-bit words, each from its most
// significant bit, through a buffer of kAceInputWords words. When the word
// index reaches kAceRefillWord the last two words move to the front and the
// rest is read anew.
constexpr uint32_t kAceInputBytes = 4096;
constexpr uint32_t kAceInputWords = kAceInputBytes / 4;
constexpr uint32_t kAceCarriedWords = 2;
constexpr uint32_t kAceRefillWord = kAceInputWords - kAceCarriedWords;
constexpr uint32_t kAceRefillBytes = 4 * kAceRefillWord;  // 4088, read after the carried words
static_assert(kAceInputBytes % 4 == 0 && kAceCarriedWords == 2, "the word reader carries two words");

// ---- codes --------------------------------------------------------------------

// Main and length codes are at most kAceTableBits wide and decoded with one
// lookup of that many bits; the pre-code that carries their widths likewise
// with kAcePreCodeBits.
constexpr int kAceTableBits = 11;
constexpr int kAcePreCodeBits = 7;
constexpr uint32_t kAceTableSize = 1u << kAceTableBits;
constexpr uint32_t kAcePreCodeTableSize = 1u << kAcePreCodeBits;
// The pre-code table is built inside the first entries of the main or length table.
static_assert(kAcePreCodeTableSize <= kAceTableSize, "the pre-code table lives in a code table");

// Main alphabet: literals, then the recent-distance matches, then the
// new-distance matches by the number of distance bits.
constexpr int kAceLiteralCount = 256;
constexpr int kAceRecentSymbol = 256;                                      // 256 + r reuses recent distance r
constexpr int kAceRecentCount = 4;                                         // the ring of recent distances
constexpr int kAceNewDistanceSymbol = kAceRecentSymbol + kAceRecentCount;  // 260
// 260 + c: c 0 and 1 are the distance itself; from 262 on, c - 1 more bits follow.
constexpr int kAceFirstExtraBitsSymbol = kAceNewDistanceSymbol + 2;  // 262
constexpr int kAceMainHighest = 282;
constexpr int kAceLengthHighest = 255;
constexpr int kAceMainSymbols = kAceMainHighest + 1;
constexpr int kAceLengthSymbols = kAceLengthHighest + 1;
// The most distance bits after a main symbol: those of symbol kAceMainHighest.
constexpr int kAceMaxDistanceBits = kAceMainHighest - kAceNewDistanceSymbol - 1;  // 21
static_assert(kAceRecentSymbol == kAceLiteralCount, "matches follow the literals");
static_assert(kAceRecentCount == 4, "the ring index is taken modulo 4 with a mask");
// Change kAceMainHighest or kAceTableBits, widen the decoder's look-ahead: a main
// symbol and its distance bits are taken from one 32-bit look-ahead.
static_assert(kAceTableBits + kAceMaxDistanceBits <= 32, "a symbol and its distance bits fit 32 bits");

// Width tables: N in 9 bits (cut to the alphabet's highest symbol), a base
// W in 4 bits, the pre-code's highest symbol P in 4 bits (P is the escape),
// 3-bit pre-code widths, and escape runs of 4 + a 4-bit count repeats.
constexpr int kAceWidthCountBits = 9;
constexpr int kAceWidthBaseBits = 4;
constexpr int kAcePreCodeHighestBits = 4;
constexpr int kAcePreCodeWidthBits = 3;
constexpr int kAceEscapeRunBits = 4;
constexpr int kAceEscapeRunMin = 4;
constexpr int kAceEscapeRunMax = kAceEscapeRunMin + (1 << kAceEscapeRunBits) - 1;  // 19
constexpr int kAcePreCodeMaxHighest = (1 << kAcePreCodeHighestBits) - 1;           // 15
constexpr int kAcePreCodeSymbols = kAcePreCodeMaxHighest + 1;
// Change kAcePreCodeWidthBits or kAcePreCodeBits, keep every pre-code width within its table.
static_assert((1 << kAcePreCodeWidthBits) - 1 <= kAcePreCodeBits, "a pre-code width fits the pre-code table");
// Change kAceWidthCountBits or an alphabet, keep N able to reach the highest symbol.
static_assert(kAceMainHighest < (1 << kAceWidthCountBits), "N reaches the main alphabet's end");
// A block's symbol count.
constexpr int kAceBlockCountBits = 15;
// The widest field the decoder reads at once.
constexpr int kAceWidestField = kAceMaxDistanceBits;
static_assert(kAceWidestField >= kAceBlockCountBits && kAceWidestField >= kAceTableBits, "the widest field");

// The table builder sorts highest + 1 widths and an end mark behind them.
constexpr int kAceMaxSymbols = kAceMainSymbols + 1;  // 284
static_assert(kAceMaxSymbols > kAceLengthSymbols && kAceMaxSymbols > kAcePreCodeSymbols, "every alphabet sorts");

// ---- matches ------------------------------------------------------------------

// A match's length is its length symbol plus a base length: for a recent
// distance 2 (r 0 and 1) or 3 (r 2 and 3); for a new distance d (0-based)
// 2 up to kAceShortDistance, 3 up to kAceMiddleDistance, 4 beyond.
constexpr uint32_t kAceShortDistance = 255;
constexpr uint32_t kAceMiddleDistance = 8191;
constexpr uint32_t kAceMaxBaseLength = 4;
constexpr uint32_t AceRecentBaseLength(uint32_t r) { return r < 2 ? 2 : 3; }
constexpr uint32_t AceNewBaseLength(uint32_t d) {
  return d <= kAceShortDistance ? 2 : d <= kAceMiddleDistance ? 3 : kAceMaxBaseLength;
}
constexpr uint32_t kAceLongestMatch = kAceLengthHighest + kAceMaxBaseLength;  // 259
static_assert(kAceLongestMatch == 259, "a chunk leaves room for one longest match");

// ---- chunks -------------------------------------------------------------------

// The extraction decodes in calls of kAceChunkBytes; an LZ77 chunk stops once
// n - kAceLongestMatch bytes are produced, so it never exceeds n - 1.
constexpr uint32_t kAceChunkBytes = 2048;
// Stored entries are copied in pieces of this many bytes.
constexpr uint32_t kAceStoredPiece = 1024;
static_assert(kAceChunkBytes > kAceLongestMatch, "a chunk holds at least one match");
