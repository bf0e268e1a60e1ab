#include "platform/option_error.h"

#include <getopt.h>

#include <cstring>

void ReportOptionError(const char* tool, int code, char* const* argv, std::FILE* err) {
  const char* written = argv[optind - 1];
  const bool isLong = std::strncmp(written, "--", 2) == 0;
  const char* equals = isLong ? std::strchr(written, '=') : nullptr;
  // A known long option given a value it does not take: glibc answers '?'
  // and leaves the option's code in optopt (zero for an unknown one); the
  // BSD-derived getopt of mingw-w64 answers ':'.
  if (equals && (code == ':' || optopt != 0))
    std::fprintf(err, "%s: %.*s takes no value\n", tool, static_cast<int>(equals - written), written);
  else if (code == ':')
    std::fprintf(err, "%s: %s needs a value\n", tool, written);
  else if (isLong)
    std::fprintf(err, "%s: unknown option %s\n", tool, written);
  else
    std::fprintf(err, "%s: unknown option -%c\n", tool, optopt);
}
