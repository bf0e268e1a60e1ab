#include "platform/option_error.h"

#include <getopt.h>

#include <cstring>

void ReportOptionError(const char* tool, int code, char* const* argv, std::FILE* err) {
  const char* written = argv[optind - 1];
  if (code == ':') {
    std::fprintf(err, "%s: %s needs a value\n", tool, written);
    return;
  }
  if (std::strncmp(written, "--", 2) != 0) {
    std::fprintf(err, "%s: unknown option -%c\n", tool, optopt);
    return;
  }
  const char* equals = std::strchr(written, '=');
  // A known long option given a value it does not take leaves its own code
  // in optopt; an unknown one leaves zero.
  if (equals && optopt != 0)
    std::fprintf(err, "%s: %.*s takes no value\n", tool, static_cast<int>(equals - written), written);
  else
    std::fprintf(err, "%s: unknown option %s\n", tool, written);
}
