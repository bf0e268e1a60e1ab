// start_together DIR -- COMMAND [ARG]... [-- COMMAND [ARG]...]...
//
// Starts every command at the same instant: each is forked first and waits
// at one barrier (the read end of a pipe) until all are forked; closing the
// pipe lets them all go at once into their exec. Each command's standard
// output and error go to DIR/N.out and DIR/N.err (N counts from 1), its
// standard input is /dev/null. Prints "N STATUS" for each when all have
// ended: the exit code, or 128 and the number of the signal that ended it.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

int Usage() {
  std::fprintf(stderr, "usage: start_together DIR -- COMMAND [ARG]... [-- COMMAND [ARG]...]...\n");
  return 2;
}

// In the child: waits at the barrier, then becomes the command.
[[noreturn]] void RunAtBarrier(int gate, const std::string& dir, std::size_t number, std::vector<char*>& command) {
  char byte;
  while (read(gate, &byte, 1) > 0) {
  }
  const std::string base = dir + "/" + std::to_string(number);
  const int in = open("/dev/null", O_RDONLY);
  const int out = open((base + ".out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int err = open((base + ".err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(126);
  close(gate);
  command.push_back(nullptr);
  execvp(command[0], command.data());
  std::perror(command[0]);
  _exit(127);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4 || std::strcmp(argv[2], "--") != 0) return Usage();
  const std::string dir = argv[1];
  std::vector<std::vector<char*>> commands;
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "--") == 0)
      commands.emplace_back();
    else
      commands.back().push_back(argv[i]);
  }
  for (const auto& command : commands)
    if (command.empty()) return Usage();

  int gate[2];
  if (pipe(gate) != 0) {
    std::perror("pipe");
    return 1;
  }
  std::vector<pid_t> children;
  for (std::size_t i = 0; i < commands.size(); ++i) {
    const pid_t child = fork();
    if (child < 0) {
      std::perror("fork");
      return 1;
    }
    if (child == 0) {
      close(gate[1]);
      RunAtBarrier(gate[0], dir, i + 1, commands[i]);
    }
    children.push_back(child);
  }
  close(gate[0]);
  close(gate[1]);  // the barrier opens: every child's read ends now
  for (std::size_t i = 0; i < children.size(); ++i) {
    int status = 0;
    if (waitpid(children[i], &status, 0) < 0) {
      std::perror("waitpid");
      return 1;
    }
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::printf("%zu %d\n", i + 1, code);
  }
  return 0;
}
