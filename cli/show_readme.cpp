#include "cli/show_readme.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/exit_codes.h"
#include "engine/install.h"
#include "platform/platform.h"

extern char** environ;

namespace {

const char kViewer[] = "xdg-open";

// Starts the viewer on the file without a shell: the path comes from the
// environment and must not be able to change what runs. Returns an empty
// text when it opened the file, otherwise why it did not.
std::string OpenWithViewer(const std::string& path) {
  std::string file = path;
  char program[sizeof kViewer];
  std::memcpy(program, kViewer, sizeof kViewer);
  char* argv[] = {program, file.data(), nullptr};
  posix_spawn_file_actions_t quiet;
  posix_spawn_file_actions_init(&quiet);
  posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&quiet, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t child;
  int started = posix_spawnp(&child, program, &quiet, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&quiet);
  if (started == ENOENT) return "xdg-open is not installed (it comes with xdg-utils)";
  if (started != 0) return std::string("xdg-open could not be started: ") + std::strerror(started);
  int status = 0;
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

std::string ReadmePath() {
  const char* temp = platform::GetEnv("TEMP");
  if (!temp || !*temp) temp = platform::GetEnv("TMPDIR");
  return std::string(temp && *temp ? temp : "/tmp") + "/TEMP_TH2_v13_Readme.rtf";
}

}  // namespace

int ShowReadmeFile() {
  const unsigned char* data;
  uint32_t size;
  if (!platform::FindResourceData(kReadmeResource, &data, &size)) {
    std::fprintf(stderr, "th2patch13: no readme embedded\n");
    return kExitFailed;
  }
  const std::string path = ReadmePath();
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) {
    std::fprintf(stderr, "th2patch13: cannot create %s: %s\n", path.c_str(), std::strerror(errno));
    return kExitFailed;
  }
  errno = 0;
  bool written = std::fwrite(data, 1, size, file) == size;
  int writeError = errno;
  if (std::fclose(file) != 0 && written) {
    written = false;
    writeError = errno;
  }
  if (!written) {
    std::fprintf(stderr, "th2patch13: cannot write %s: %s\n", path.c_str(),
                 writeError ? std::strerror(writeError) : "short write");
    return kExitFailed;
  }
  std::printf("%s\n", path.c_str());
  const std::string why = OpenWithViewer(path);
  if (!why.empty())
    std::fprintf(stderr, "th2patch13: the readme is in %s; no viewer opened it: %s\n", path.c_str(), why.c_str());
  return kExitOk;
}
