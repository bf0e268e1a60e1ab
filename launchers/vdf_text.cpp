/*
 * Reads the text KeyValues form into a KvNode tree. Next cuts the text into strings, braces and an
 * end mark, calling SkipSpace before each one; ReadMap takes the tokens in pairs of key and value
 * and calls itself for an opening brace. The position and the node budget are shared by all
 * levels, and the first false ends the parse, perhaps with a partly filled tree.
 */
#include <cctype>

#include "launchers/vdf.h"

namespace launchers {

namespace {

class VdfTextReader {
 public:
  explicit VdfTextReader(const std::string& text) : text_(text) {}

  // Entries until a closing brace (inside a map) or the end (at the top).
  bool ReadMap(KvNode* map, int depth) {
    if (depth > kMaxTreeDepth) return false;
    for (;;) {
      Token key;
      if (!Next(&key)) return false;
      // The end of the text is valid at the top and a closing brace inside a map; the other way
      // round the braces do not match.
      if (key.kind == kEnd) return depth == 0;
      if (key.kind == kClose) return depth > 0;
      if (key.kind != kString) return false;
      Token value;
      if (!Next(&value) || !budget_.Take()) return false;
      map->children.push_back(KvNode{key.text, "", {}});
      KvNode* child = &map->children.back();
      if (value.kind == kOpen) {
        if (!ReadMap(child, depth + 1)) return false;
      } else if (value.kind == kString) {
        child->value = value.text;
      } else {
        return false;
      }
    }
  }

 private:
  enum Kind { kString, kOpen, kClose, kEnd };
  struct Token {
    Kind kind = kEnd;
    std::string text;
  };

  // Skips blanks, comments and "[$...]" conditions.
  void SkipSpace() {
    // Loops because blanks, comments and conditions may follow one another in any order.
    for (;;) {
      while (at_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[at_]))) ++at_;
      if (text_.compare(at_, 2, "//") == 0) {
        while (at_ < text_.size() && text_[at_] != '\n') ++at_;
      } else if (at_ < text_.size() && text_[at_] == '[') {
        while (at_ < text_.size() && text_[at_] != ']') ++at_;
        if (at_ < text_.size()) ++at_;
      } else {
        return;
      }
    }
  }

  bool Next(Token* token) {
    SkipSpace();
    token->text.clear();
    if (at_ >= text_.size()) {
      token->kind = kEnd;
      return true;
    }
    char c = text_[at_];
    if (c == '{' || c == '}') {
      token->kind = c == '{' ? kOpen : kClose;
      ++at_;
      return true;
    }
    token->kind = kString;
    // An unquoted token ends at a blank, brace or quote. It has at least one character, since c is
    // none of these, so the reader moves on.
    if (c != '"') {
      while (at_ < text_.size() && !std::isspace(static_cast<unsigned char>(text_[at_])) && text_[at_] != '{' &&
             text_[at_] != '}' && text_[at_] != '"')
        token->text += text_[at_++];
      return true;
    }
    for (++at_; at_ < text_.size(); ++at_) {
      c = text_[at_];
      if (c == '"') {
        ++at_;
        return true;
      }
      if (c == '\\' && at_ + 1 < text_.size()) {
        c = text_[++at_];
        // "\n" and "\t" become control characters; any other escaped character stands for itself,
        // so a doubled backslash gives one and an escaped quote does not end the string.
        token->text += c == 'n' ? '\n' : c == 't' ? '\t' : c;
      } else {
        token->text += c;
      }
    }
    return false;  // no closing quote
  }

  const std::string& text_;
  std::size_t at_ = 0;
  TreeBudget budget_;
};

}  // namespace

bool ParseVdfText(const std::string& text, KvNode* root) {
  *root = KvNode();
  return VdfTextReader(text).ReadMap(root, 0);
}

}  // namespace launchers
