/*
 * Writes the embedded readme to a temporary folder and opens it with xdg-open. ShowReadmeFile
 * prints the path of the new file before OpenWithViewer starts the viewer command and waits for
 * it. Only a failure to write the file gives a failing exit code; if no viewer opens it, the file
 * is still there and the reason goes to standard error.
 */
#include "cli/show_readme.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>

#include "platform/exit_codes.h"
#include "platform/platform.h"
#include "texts/readme.h"

// POSIX leaves it to the program to declare this variable.
extern char** environ;

namespace {

const char kViewer[] = "xdg-open";

// Starts the viewer on the file without a shell: the path comes from the
// environment and must not be able to change what runs. Returns an empty
// text when it opened the file, otherwise why it did not.
std::string OpenWithViewer(const std::string& path) {
  // posix_spawnp takes pointers to non-const characters, so both arguments are writable copies.
  // The size of kViewer includes its terminating zero.
  std::string file = path;
  char program[sizeof kViewer];
  std::memcpy(program, kViewer, sizeof kViewer);
  char* argv[] = {program, file.data(), nullptr};
  posix_spawn_file_actions_t quiet;
  posix_spawn_file_actions_init(&quiet);
  // Keeps the viewer's own output away from standard output, where the readme's path is the
  // result.
  posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&quiet, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t child;
  // The error number is the return value, not errno. Some systems report a program that cannot be
  // run only as exit code 127 of the child, which then ends in the default case below.
  int started = posix_spawnp(&child, program, &quiet, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&quiet);
  if (started == ENOENT) return "xdg-open is not installed (it comes with xdg-utils)";
  if (started != 0) return std::string("xdg-open could not be started: ") + std::strerror(started);
  int status = 0;
  // Waiting yields the exit code and also keeps the child from staying behind as a zombie. errno
  // is right here, since waitpid does set it.
  if (waitpid(child, &status, 0) != child) return std::string("waiting for xdg-open failed: ") + std::strerror(errno);
  if (!WIFEXITED(status)) return "xdg-open was killed by signal " + std::to_string(WTERMSIG(status));
  // xdg-open's documented exit codes.
  switch (WEXITSTATUS(status)) {
    case 0:
      return "";
    case 3:
      return "xdg-open found no program for RTF files";
    case 4:
      return "the program xdg-open chose could not open it";
    default:
      return "xdg-open failed with exit code " + std::to_string(WEXITSTATUS(status));
  }
}

// The first of TEMP and TMPDIR that is set, else /tmp.
const char* TemporaryFolder() {
  for (const char* name : {"TEMP", "TMPDIR"}) {
    const char* folder = platform::GetEnv(name);
    // A variable that is set but empty counts as not set, so the next one is tried.
    if (folder && *folder) return folder;
  }
  return "/tmp";
}

}  // namespace

int ShowReadmeFile() {
  const char* folder = TemporaryFolder();
  char path[PATH_MAX];
  // The failure cases read errno as WriteNewReadme left it, so no call that may change it belongs
  // between the two.
  switch (WriteNewReadme(folder, '/', path, sizeof path)) {
    case ReadmeWrite::kWritten:
      break;
    case ReadmeWrite::kNoReadme:
      std::fprintf(stderr, "th2patch13: no readme embedded\n");
      return kExitFailed;
    case ReadmeWrite::kTooLong:
      std::fprintf(stderr, "th2patch13: the temporary folder's name is too long: %s\n", folder);
      return kExitFailed;
    case ReadmeWrite::kCannotCreate:
      if (errno == EEXIST)
        std::fprintf(stderr, "th2patch13: cannot create the readme in %s: all %d of its names are taken\n", folder,
                     kReadmeNames);
      else
        std::fprintf(stderr, "th2patch13: cannot create %s: %s\n", path, std::strerror(errno));
      return kExitFailed;
    case ReadmeWrite::kCannotWrite:
      // A write can fall short without a system error. errno is then 0, for which strerror would
      // give a text that speaks of success.
      std::fprintf(stderr, "th2patch13: cannot write %s: %s\n", path, errno ? std::strerror(errno) : "short write");
      return kExitFailed;
  }
  std::printf("%s\n", path);
  const std::string why = OpenWithViewer(path);
  if (!why.empty())
    std::fprintf(stderr, "th2patch13: the readme is in %s; no viewer opened it: %s\n", path, why.c_str());
  return kExitOk;
}
