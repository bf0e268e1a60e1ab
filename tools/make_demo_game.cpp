// make-demo-game DIR
//
// Makes the game folder of an older installation for the installer to patch:
// the game's executable and data pack, "addon", "saved" and "logs" with
// content of their own, the six base files the patch retires, and loose
// meshes under data\bindata (null.msh among them, and one read-only).
#include <getopt.h>

#include <cstdio>
#include <string>

#include "platform/exit_codes.h"
#include "platform/std_streams.h"
#include "tools/demo_content.h"
#include "tools/tool_options.h"

namespace {

const ToolText kTool = {"make-demo-game", "usage: make-demo-game DIR\n",
                        "Makes the game folder of an older installation in DIR.\n"};
const option kOptions[] = {
    {"help", no_argument, nullptr, 'h'}, {"version", no_argument, nullptr, 'V'}, {nullptr, 0, nullptr, 0}};

int Run(int argc, char** argv) {
  opterr = 0;
  int code = getopt_long(argc, argv, ":hV", kOptions, nullptr);
  if (code != -1) return FinishWithCommonOption(kTool, code, argv, stdout, stderr);
  if (argc - optind != 1) return UsageError(kTool, "give one DIR", stderr);
  const char* dir = argv[optind];
  std::string why;
  if (!demo::MakeOlderInstallation(dir, &why)) {
    std::fprintf(stderr, "make-demo-game: %s\n", why.c_str());
    return kExitFailed;
  }
  std::printf("make-demo-game: older installation in %s\n", dir);
  return kExitOk;
}

}  // namespace

int main(int argc, char** argv) {
  OpenClosedStandardStreams();
  return FinishStandardOutput("make-demo-game", Run(argc, argv));
}
