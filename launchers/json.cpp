/*
 * Turns JSON text into a KvNode tree by recursive descent. ReadValue looks at the first character
 * and passes on to ReadCollection or ReadString, or takes a bare word; ReadCollection calls
 * ReadValue again for each child. They share the position at_, which moves forward and never
 * passes the end of the text, and one node budget for the whole document. The first false ends the
 * parse, and the root may then hold a partly built tree.
 */
#include <cctype>
#include <cstdint>
#include <cstdlib>

#include "launchers/json_yaml.h"
#include "platform/wine_reg_text.h"

namespace launchers {

namespace {

class JsonReader {
 public:
  explicit JsonReader(const std::string& text) : text_(text) {}

  bool ReadDocument(KvNode* root) {
    if (!ReadValue(root, 0)) return false;
    SkipSpace();
    // Text left after the one top-level value makes the document malformed.
    return at_ == text_.size();
  }

 private:
  void SkipSpace() {
    while (at_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[at_]))) ++at_;
  }

  bool ReadValue(KvNode* node, int depth) {
    if (depth > kMaxTreeDepth || !budget_.Take()) return false;
    SkipSpace();
    if (at_ >= text_.size()) return false;
    const char c = text_[at_];
    if (c == '{' || c == '[') return ReadCollection(node, depth, c == '{');
    if (c == '"') return ReadString(&node->value);
    // Numbers, true, false and null are taken as a run of characters without checking the
    // spelling. An empty run fails, which is also how the trailing comma in "[1,]" is refused.
    const std::size_t start = at_;
    while (at_ < text_.size() && (std::isalnum(static_cast<unsigned char>(text_[at_])) || text_[at_] == '-' ||
                                  text_[at_] == '+' || text_[at_] == '.'))
      ++at_;
    node->value.assign(text_, start, at_ - start);
    return at_ > start;
  }

  bool ReadCollection(KvNode* node, int depth, bool object) {
    const char close = object ? '}' : ']';
    ++at_;
    SkipSpace();
    if (at_ < text_.size() && text_[at_] == close) {
      ++at_;
      return true;
    }
    for (;;) {
      node->children.push_back(KvNode());
      // The pointer holds while the child is read, because the recursion appends to the child's
      // own list and not to this one.
      KvNode* child = &node->children.back();
      if (object) {
        SkipSpace();
        if (at_ >= text_.size() || text_[at_] != '"' || !ReadString(&child->key)) return false;
        SkipSpace();
        if (at_ >= text_.size() || text_[at_++] != ':') return false;
      } else {
        child->key = std::to_string(node->children.size() - 1);
      }
      if (!ReadValue(child, depth + 1)) return false;
      SkipSpace();
      if (at_ >= text_.size()) return false;
      const char next = text_[at_++];
      if (next == close) return true;
      if (next != ',') return false;
    }
  }

  bool ReadHex4(uint32_t* unit) {
    if (text_.size() - at_ < 4) return false;
    char digits[5] = {text_[at_], text_[at_ + 1], text_[at_ + 2], text_[at_ + 3], 0};
    // Checked digit by digit because strtoul would also accept a sign or leading blanks.
    for (int i = 0; i < 4; ++i)
      if (!std::isxdigit(static_cast<unsigned char>(digits[i]))) return false;
    *unit = static_cast<uint32_t>(std::strtoul(digits, nullptr, 16));
    at_ += 4;
    return true;
  }

  bool ReadString(std::string* out) {
    out->clear();
    for (++at_; at_ < text_.size();) {
      const char c = text_[at_++];
      if (c == '"') return true;
      if (c != '\\') {
        out->push_back(c);
        continue;
      }
      if (at_ >= text_.size()) return false;
      const char e = text_[at_++];
      // The two tables run in parallel: the letter at k in the first stands for the character at k
      // in the second.
      static const char kLetters[] = "\"\\/bfnrt";
      static const char kCodes[] = "\"\\/\b\f\n\r\t";
      bool simple = false;
      for (int k = 0; kLetters[k]; ++k)
        if (e == kLetters[k]) {
          out->push_back(kCodes[k]);
          simple = true;
        }
      if (simple) continue;
      uint32_t unit;
      if (e != 'u' || !ReadHex4(&unit)) return false;
      uint32_t low;
      if (unit >= 0xD800 && unit <= 0xDBFF && text_.compare(at_, 2, "\\u") == 0) {
        at_ += 2;
        if (!ReadHex4(&low)) return false;
        unit = low >= 0xDC00 && low <= 0xDFFF ? 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00) : 0xFFFD;
      } else if (unit >= 0xD800 && unit <= 0xDFFF) {
        unit = 0xFFFD;
      }
      platform::EncodeUtf8(unit, out);
    }
    return false;
  }

  const std::string& text_;
  std::size_t at_ = 0;
  TreeBudget budget_;
};

}  // namespace

bool ParseJson(const std::string& text, KvNode* root) {
  *root = KvNode();
  return JsonReader(text).ReadDocument(root);
}

}  // namespace launchers
