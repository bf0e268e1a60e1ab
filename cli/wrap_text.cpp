#include "cli/wrap_text.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

namespace {

constexpr std::size_t kDefaultWidth = 80;
constexpr std::size_t kNarrowest = 20;
constexpr std::size_t kParagraphIndent = 3;
// Stands for a space inside a path while the text is wrapped.
constexpr char kKeptSpace = '\x1f';

std::size_t WidthOf(int descriptor) {
  winsize size = {};
  if (isatty(descriptor) != 1 || ioctl(descriptor, TIOCGWINSZ, &size) != 0) return 0;
  return size.ws_col;
}

std::size_t ColumnsVariable() {
  const char* columns = std::getenv("COLUMNS");
  if (!columns || !*columns) return 0;
  char* end = nullptr;
  const unsigned long value = std::strtoul(columns, &end, 10);
  return *end == '\0' && value <= 10000 ? static_cast<std::size_t>(value) : 0;
}

// The columns UTF-8 text takes: its characters, not its bytes.
std::size_t Columns(const std::string& text) {
  std::size_t columns = 0;
  for (unsigned char c : text) columns += (c & 0xC0) != 0x80;
  return columns;
}

// One line of `text` (without its line feed), wrapped onto `out`.
void WrapLine(const std::string& line, std::size_t width, std::string* out) {
  if (Columns(line) <= width) {
    *out += line;
    return;
  }
  const std::size_t indent = line.find_first_not_of(' ');
  if (indent != 0 && indent != kParagraphIndent) {  // a list item, or blanks only
    *out += line;
    return;
  }
  std::string current = line.substr(0, indent);
  bool empty = true;  // no word on `current` yet
  std::size_t at = indent;
  while (at < line.size()) {
    const std::size_t end = std::min(line.find(' ', at), line.size());
    const std::string word = line.substr(at, end - at);
    at = line.find_first_not_of(' ', end);
    if (at == std::string::npos) at = line.size();
    if (word.empty()) continue;
    if (!empty && Columns(current) + 1 + Columns(word) > width) {
      *out += current + "\n";
      current.clear();
      empty = true;
    }
    current += (empty ? "" : " ") + word;
    empty = false;
  }
  *out += current;
}

// `text` with the spaces inside each of `paths` replaced by kKeptSpace.
std::string KeepPathsWhole(std::string text, const std::vector<std::string>& paths) {
  for (const std::string& path : paths) {
    if (path.find(' ') == std::string::npos) continue;
    std::string kept = path;
    for (char& c : kept)
      if (c == ' ') c = kKeptSpace;
    for (std::size_t at = text.find(path); at != std::string::npos; at = text.find(path, at + kept.size()))
      text.replace(at, path.size(), kept);
  }
  return text;
}

}  // namespace

std::size_t TerminalWidth(std::FILE* stream) {
  const int own = fileno(stream);
  const int other = own == STDOUT_FILENO ? STDERR_FILENO : STDOUT_FILENO;
  for (int descriptor : {own, other})
    if (const std::size_t width = WidthOf(descriptor)) return width;
  if (const std::size_t width = ColumnsVariable()) return width;
  return kDefaultWidth;
}

std::string WrapText(const std::string& given, std::size_t width, const std::vector<std::string>& paths) {
  if (width < kNarrowest) width = kNarrowest;
  const std::string text = KeepPathsWhole(given, paths);
  std::string out;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    WrapLine(text.substr(start, end - start), width, &out);
    if (end == text.size()) break;
    out += '\n';
    start = end + 1;
  }
  for (char& c : out)
    if (c == kKeptSpace) c = ' ';
  return out;
}

void PutWrapped(const std::string& text, std::FILE* stream, const std::vector<std::string>& paths) {
  std::fputs(WrapText(text, TerminalWidth(stream), paths).c_str(), stream);
}
