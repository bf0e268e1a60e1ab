/*
 * Carries names between their stored bytes and the host's form: copied unchanged on Windows,
 * converted between Windows-1252 and UTF-8 elsewhere.
 */
#include "platform/host_names.h"

#include <cstdio>

namespace platform {

#ifdef _WIN32

bool HostNameFromStored(std::string_view stored, std::string* host) {
  *host = std::string(stored);
  return true;
}

std::string ShownName(std::string_view stored) { return std::string(stored); }

Cp1252Fault StoredNameFromHost(std::string_view host, std::string* stored) {
  *stored = std::string(host);
  return Cp1252Fault::kNone;
}

#else

bool HostNameFromStored(std::string_view stored, std::string* host) { return Cp1252ToUtf8(stored, host); }

std::string ShownName(std::string_view stored) {
  std::string shown, piece;
  // `bad` counts from the start of `rest`, so the next pass begins just past the bad byte: for
  // bytes 41 81 42 the first adds A\x81, the second starts at 2 and returns with B.
  for (std::size_t start = 0, bad = 0; start <= stored.size(); start += bad + 1) {
    const std::string_view rest = stored.substr(start);
    if (Cp1252ToUtf8(rest, &piece, &bad)) return shown + piece;
    Cp1252ToUtf8(rest.substr(0, bad), &piece);
    // Four characters and the terminator.
    char escape[5];
    std::snprintf(escape, sizeof escape, "\\x%02X", static_cast<unsigned char>(rest[bad]));
    shown += piece + escape;
  }
  return shown;
}

Cp1252Fault StoredNameFromHost(std::string_view host, std::string* stored) { return Utf8ToCp1252(host, stored); }

#endif

}  // namespace platform
