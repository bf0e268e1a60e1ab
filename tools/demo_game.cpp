// The game folder of an older installation, for make-demo-game and the tests.
#include <filesystem>
#include <string>

#include "tools/demo_content.h"

namespace demo {

namespace {

// One file to create. The path is relative with backslashes and also seeds the content, so
// respelling it changes the bytes.
struct Seed {
  const char* path;
  Kind kind;
  std::size_t size;
};

const Seed kFiles[] = {
    {"thold.exe", Kind::kBinary, 48 * 1024},
    {"data.pak", Kind::kNoise, 96 * 1024},
    {"addon\\mymod\\mod.cfg", Kind::kText, 2048},
    {"addon\\mymod\\hull.bmp", Kind::kNoise, 8192},
    {"addon\\config\\GamePrefs.ini", Kind::kText, 1024},
    {"saved\\game01.sav", Kind::kBinary, 16384},
    {"saved\\game02.sav", Kind::kBinary, 16384},
    {"logs\\session.log", Kind::kText, 4096},
    // Retired by the patch.
    {"data\\missions\\Multiplayer\\River\\river.thm", Kind::kText, 3000},
    {"data\\missions\\Multiplayer\\River4\\river4.thm", Kind::kText, 3000},
    {"data\\missions\\Multiplayer\\tunnels\\tunnels.thm", Kind::kText, 3000},
    {"data\\missions\\instant\\HILOI\\hilo.bmp", Kind::kNoise, 6000},
    {"MPVehicles.txt", Kind::kText, 1500},
    {"StratStarting.txt", Kind::kText, 1500},
    // Loose meshes: all go except data\bindata\null.msh.
    {"data\\bindata\\null.msh", Kind::kBinary, 512},
    {"data\\bindata\\box.msh", Kind::kBinary, 4096},
    {"data\\bindata\\Tank.MSH", Kind::kBinary, 4096},
    {"data\\bindata\\locked.msh", Kind::kBinary, 4096},
    {"data\\bindata\\props\\null.msh", Kind::kBinary, 512},
    {"data\\bindata\\props\\crate.msh", Kind::kBinary, 2048},
    {"data\\bindata\\box.msh.bak", Kind::kBinary, 1024},  // not a mesh: stays
};

// Must also be listed in kFiles: the last step changes this file's permissions and fails when it
// does not exist.
const char kReadOnly[] = "data\\bindata\\locked.msh";

// Joins with a slash, then turns every backslash into one, those in dir included: "out" and
// "logs\session.log" give "out/logs/session.log".
std::string Native(const std::string& dir, const char* relative) {
  std::string path = dir + "/" + relative;
  for (char& c : path)
    if (c == '\\') c = '/';
  return path;
}

}  // namespace

bool MakeOlderInstallation(const std::string& dir, std::string* why) {
  std::string ignoredWhy;
  if (!why) why = &ignoredWhy;
  for (const Seed& seed : kFiles) {
    std::string path = Native(dir, seed.path);
    std::error_code ignored;
    // A rerun may meet the read-only mesh, the file this program made so;
    // a link there is not followed to some other file.
    if (std::filesystem::is_regular_file(std::filesystem::symlink_status(path, ignored)))
      std::filesystem::permissions(path, std::filesystem::perms::owner_write, std::filesystem::perm_options::add,
                                   ignored);
    if (!WriteNativeFile(path, MakeContent(seed.kind, seed.path, seed.size), why)) return false;
  }
  std::error_code error;
  const std::string readOnly = Native(dir, kReadOnly);
  std::filesystem::permissions(
      readOnly,
      std::filesystem::perms::owner_write | std::filesystem::perms::group_write | std::filesystem::perms::others_write,
      std::filesystem::perm_options::remove, error);
  if (error) *why = "cannot make " + readOnly + " read-only: " + error.message();
  return !error;
}

}  // namespace demo
