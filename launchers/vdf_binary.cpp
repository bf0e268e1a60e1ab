/*
 * Reads the binary KeyValues form into a KvNode tree. ReadMap takes a type byte and a key, and
 * ReadValue then reads the value by that type, going back to ReadMap for a nested map. All share
 * the position at_, which stays within the data, and one node budget. The first false ends the
 * parse and may leave the tree partly filled.
 */
#include <cstdint>
#include <cstdio>

#include "launchers/vdf.h"

namespace launchers {

namespace {

enum : unsigned char {
  kMap = 0x00,
  kString = 0x01,
  kInt32 = 0x02,
  kFloat32 = 0x03,
  kPointer = 0x04,
  kColor = 0x06,
  kUint64 = 0x07,
  kMapEnd = 0x08,
  kInt64 = 0x0A,
};

class VdfBinaryReader {
 public:
  explicit VdfBinaryReader(const std::string& data) : data_(data) {}

  bool ReadMap(KvNode* map, int depth) {
    if (depth > kMaxTreeDepth) return false;
    // The outer map needs its end byte as well: data that runs out at any depth is a failure, not
    // an empty rest.
    while (at_ < data_.size()) {
      const unsigned char type = static_cast<unsigned char>(data_[at_++]);
      if (type == kMapEnd) return true;
      if (!budget_.Take()) return false;
      map->children.push_back(KvNode());
      KvNode* child = &map->children.back();
      if (!ReadText(&child->key) || !ReadValue(type, child, depth)) return false;
    }
    return false;  // cut short before the map's end
  }

 private:
  bool ReadValue(unsigned char type, KvNode* node, int depth) {
    switch (type) {
      case kMap:
        return ReadMap(node, depth + 1);
      case kString:
        return ReadText(&node->value);
      case kInt32:
      case kFloat32:
      case kPointer:
      case kColor:
        // Just kInt32 is signed here. A float is kept as the decimal of its raw bits, so 1.0
        // becomes "1065353216".
        return ReadNumber(4, type == kInt32, node);
      case kUint64:
      case kInt64:
        return ReadNumber(8, type == kInt64, node);
      default:
        return false;
    }
  }

  bool ReadText(std::string* out) {
    std::size_t end = data_.find('\0', at_);
    if (end == std::string::npos) return false;
    out->assign(data_, at_, end - at_);
    at_ = end + 1;
    return true;
  }

  // Little-endian; the value as decimal text (signed when `isSigned`).
  bool ReadNumber(std::size_t bytes, bool isSigned, KvNode* node) {
    // at_ is at most the size, so the subtraction cannot wrap.
    if (data_.size() - at_ < bytes) return false;
    uint64_t value = 0;
    for (std::size_t i = 0; i < bytes; ++i)
      value |= static_cast<uint64_t>(static_cast<unsigned char>(data_[at_ + i])) << (8 * i);
    at_ += bytes;
    // Holds the longest 64-bit value, 20 characters with any sign, and the NUL.
    char text[24];
    // Four bytes FF give "-1" here, and "4294967295" for the unsigned types.
    if (isSigned && bytes == 4)
      std::snprintf(text, sizeof text, "%d", static_cast<int32_t>(static_cast<uint32_t>(value)));
    else if (isSigned)
      std::snprintf(text, sizeof text, "%lld", static_cast<long long>(value));
    else
      std::snprintf(text, sizeof text, "%llu", static_cast<unsigned long long>(value));
    node->value = text;
    return true;
  }

  const std::string& data_;
  std::size_t at_ = 0;
  TreeBudget budget_;
};

}  // namespace

bool ParseVdfBinary(const std::string& data, KvNode* root) {
  *root = KvNode();
  return VdfBinaryReader(data).ReadMap(root, 0);
}

}  // namespace launchers
