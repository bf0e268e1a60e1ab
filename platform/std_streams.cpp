#include "platform/std_streams.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/exit_codes.h"

#ifdef _WIN32

// The C run-time of Windows marks descriptors 0 to 2 as open at start even
// when the process has no standard handles, so a file opened later never
// takes one of them: nothing to do.
void OpenClosedStandardStreams() {}

#else

#include <fcntl.h>
#include <unistd.h>

void OpenClosedStandardStreams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // open takes the lowest free descriptor: this one, as the lower ones
    // are open by now.
    if (open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY) != fd) {
      // Without a null device the program could not keep its messages out
      // of its files, so it does not run. Standard error may be closed too:
      // the message is a try.
      static const char kWhy[] = "cannot open /dev/null for a closed standard stream\n";
      if (write(STDERR_FILENO, kWhy, sizeof kWhy - 1) < 0) _exit(kExitFailed);
      _exit(kExitFailed);
    }
  }
}

#endif

int FinishStandardOutput(const char* program, int status) {
  errno = 0;
  const bool flushed = std::fflush(stdout) == 0;
  const int cause = flushed ? 0 : errno;
  if (flushed && !std::ferror(stdout)) return status;
  std::fprintf(stderr, "%s: cannot write standard output: %s\n", program, cause ? std::strerror(cause) : "write error");
  return status == kExitOk ? kExitFailed : status;
}
