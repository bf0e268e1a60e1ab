/*
 * Parses indentation-based YAML text into a tree of KvNode. ParseYaml resets the root and hands
 * the text to a fresh YamlReader, which cuts it into lines and turns each remaining line into an
 * entry placed by its indent. A stack of open nodes links the lines: an entry first closes those
 * indented as far or further, and the one left on top is its parent. Lines must therefore be read
 * in order, and a failure leaves in the root whatever was built before it.
 */
#include <vector>

#include "launchers/json_yaml.h"

namespace launchers {

namespace {

// A scalar without its quotes ('' inside single quotes is one quote; double
// quotes take backslash escapes) or its trailing comment.
std::string Scalar(const std::string& text) {
  if (!text.empty() && (text[0] == '\'' || text[0] == '"')) {
    const char quote = text[0];
    std::string out;
    for (std::size_t i = 1; i < text.size(); ++i) {
      const char c = text[i];
      if (quote == '\'' && c == '\'') {
        if (i + 1 < text.size() && text[i + 1] == '\'') {
          out += '\'';
          ++i;
          continue;
        }
        return out;
      }
      if (quote == '"' && c == '"') return out;
      if (quote == '"' && c == '\\' && i + 1 < text.size()) {
        const char e = text[++i];
        out += e == 'n' ? '\n' : e == 't' ? '\t' : e;
        continue;
      }
      out += c;
    }
    return out;
  }
  std::string out = text;
  // The blank is required, so "a#b" stays whole while "a #b" becomes "a".
  std::size_t comment = out.find(" #");
  if (comment != std::string::npos) out.erase(comment);
  while (!out.empty() && (out.back() == ' ' || out.back() == '\r')) out.pop_back();
  return out;
}

// The ':' that ends a key: followed by a blank or the end, outside quotes.
std::size_t KeyColon(const std::string& text) {
  char quote = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if ((c == '\'' || c == '"') && i == 0) {
      // Only a quote at the very start opens quoting, so the apostrophe in "don't: x" does not
      // hide the colon.
      quote = c;
    } else if (c == ':' && (i + 1 == text.size() || text[i + 1] == ' ')) {
      return i;
    } else if (c == '#' && i > 0 && text[i - 1] == ' ') {
      return std::string::npos;
    }
  }
  return std::string::npos;
}

class YamlReader {
 public:
  bool Read(const std::string& text, KvNode* root) {
    // Real indents are 0 or more, so the root at -1 lies below every entry.
    stack_.push_back({-1, root});
    std::size_t start = 0;
    while (start < text.size()) {
      std::size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      if (!Line(text.substr(start, end - start))) return false;
      start = end + 1;
    }
    return true;
  }

 private:
  struct Open {
    int indent;
    KvNode* node;
  };

  bool Line(std::string line) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::size_t indent = line.find_first_not_of(' ');
    if (indent == std::string::npos) return true;
    if (line[indent] == '\t') return false;
    if (line[indent] == '#' || line.compare(indent, 3, "---") == 0) return true;
    return Entry(static_cast<int>(indent), line.substr(indent));
  }

  // One entry at `indent`: a list item ("- x") or "key: value".
  bool Entry(int indent, const std::string& text) {
    while (stack_.size() > 1 && stack_.back().indent >= indent) stack_.pop_back();
    // Appending to a children vector may move its elements, but any earlier sibling was popped
    // above, so the pointers left on the stack stay valid.
    KvNode* parent = stack_.back().node;
    if (stack_.size() > static_cast<std::size_t>(kMaxTreeDepth) || !budget_.Take()) return false;
    if (text == "-" || text.compare(0, 2, "- ") == 0) {
      // Items are named by position: the third gets the key "2".
      parent->children.push_back(KvNode{std::to_string(parent->children.size()), "", {}});
      KvNode* item = &parent->children.back();
      stack_.push_back({indent, item});
      // For "- a: 1" at indent 2, rest is 2, so "a" is entered at indent 4 and a following "b: 2"
      // at indent 4 joins the same item.
      std::size_t rest = text.find_first_not_of(' ', 1);
      if (rest == std::string::npos) return true;
      // "- key: value" opens a map whose entries sit at the item's text.
      if (KeyColon(text.substr(rest)) != std::string::npos)
        return Entry(indent + static_cast<int>(rest), text.substr(rest));
      item->value = Scalar(text.substr(rest));
      return true;
    }
    const std::size_t colon = KeyColon(text);
    if (colon == std::string::npos) {
      // A plain scalar continued on a deeper line.
      if (stack_.size() == 1) return false;
      // "k: one" followed by a deeper "two" gives "one two".
      parent->value += (parent->value.empty() ? "" : " ") + Scalar(text);
      return true;
    }
    parent->children.push_back(KvNode{Scalar(text.substr(0, colon)), "", {}});
    KvNode* child = &parent->children.back();
    std::size_t rest = text.find_first_not_of(' ', colon + 1);
    // Scalar only cuts a '#' that follows a blank, so a comment directly at the value's start is
    // caught here.
    if (rest != std::string::npos && text[rest] != '#') child->value = Scalar(text.substr(rest));
    stack_.push_back({indent, child});
    return true;
  }

  std::vector<Open> stack_;
  TreeBudget budget_;
};

}  // namespace

bool ParseYaml(const std::string& text, KvNode* root) {
  *root = KvNode();
  return YamlReader().Read(text, root);
}

}  // namespace launchers
