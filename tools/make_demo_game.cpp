// make-demo-game DIR
//
// Makes the game folder of an older installation for the installer to patch:
// the game's executable and data pack, "addon", "saved" and "logs" with
// content of their own, the six base files the patch retires, and loose
// meshes under data\bindata (null.msh among them, and one read-only).
#include <cstdio>

#include "tools/demo_content.h"

int main(int argc, char** argv) {
  if (argc != 2 || argv[1][0] == '-') {
    std::fprintf(stderr, "usage: make-demo-game DIR\n");
    return 2;
  }
  if (!demo::MakeOlderInstallation(argv[1])) {
    std::fprintf(stderr, "make-demo-game: cannot write the game folder %s\n", argv[1]);
    return 1;
  }
  std::printf("make-demo-game: older installation in %s\n", argv[1]);
  return 0;
}
