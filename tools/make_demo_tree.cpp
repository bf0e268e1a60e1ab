// make-demo-tree [--scale=demo|full] DIR
//
// Writes a synthetic patch tree shaped like the real payload: add-on content
// under addon\ (config, missions, weapons, maps, sounds, textures), data\,
// loose files at the top; text-like, structured and incompressible files;
// names that exercise every routing rule. The same scale always gives the
// same bytes. At full scale: 375 folders and 1935 files, of which 1631 go
// into the pack and 304 to disk, and nothing but the folders is dropped.
#include <getopt.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "payload/entry_routing.h"
#include "platform/exit_codes.h"
#include "platform/std_streams.h"
#include "tools/demo_content.h"
#include "tools/tool_options.h"

namespace {

using demo::Kind;

struct Item {
  std::string path;  // relative, backslashes
  bool folder;
  Kind kind;
  std::size_t size;
};

struct Scale {
  int multi, single, maps, textures, weapons, shell, multiplayer, instant;
  double sizeFactor;   // compressible files
  double noiseFactor;  // incompressible files
  bool extras;         // the names that are dropped or odd, demo only
};

const Scale kFull = {60, 40, 80, 40, 30, 50, 30, 20, 1.0, 0.708, false};
const Scale kDemo = {6, 4, 8, 4, 3, 5, 3, 2, 0.5, 0.2, true};

class Layout {
 public:
  explicit Layout(const Scale& scale) : scale_(scale) {}

  void Folder(const std::string& path) { items_.push_back({path, true, Kind::kText, 0}); }

  // A file whose size lies in [low, high) KiB scaled for its kind; the size
  // is drawn from the name so it does not depend on the order of calls.
  void File(const std::string& path, Kind kind, double lowKiB, double highKiB) {
    std::string pick = demo::MakeContent(Kind::kNoise, "size:" + path, 4);
    uint32_t r = 0;
    for (unsigned char c : pick) r = r * 256 + c;
    double factor = kind == Kind::kNoise ? scale_.noiseFactor : scale_.sizeFactor;
    double kib = (lowKiB + (highKiB - lowKiB) * (r / 4294967296.0)) * factor;
    std::size_t size = static_cast<std::size_t>(kib * 1024);
    if (size < 2) size = 2;
    items_.push_back({path, false, kind, size});
  }

  void Exact(const std::string& path, Kind kind, std::size_t size) { items_.push_back({path, false, kind, size}); }

  const std::vector<Item>& items() const { return items_; }

 private:
  Scale scale_;
  std::vector<Item> items_;
};

std::string Number(int value, int width) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*d", width, value);
  return text;
}

void AddAddon(Layout& out, const Scale& s) {
  for (const char* sub : {"addon", "addon\\config", "addon\\missions", "addon\\weapons", "addon\\maps", "addon\\sounds",
                          "addon\\textures", "addon\\missions\\Multi", "addon\\missions\\Single",
                          "addon\\sounds\\voice", "addon\\sounds\\sfx", "addon\\sounds\\music"})
    out.Folder(sub);

  // Configuration: what must stay on disk, and two packed files.
  out.File("addon\\config\\localize.odf", Kind::kText, 30, 50);
  out.File("addon\\config\\GamePrefs.ini", Kind::kText, 3, 5);
  out.File("addon\\config\\GamePrefs.ini.~1.58.~", Kind::kText, 3, 5);
  out.File("addon\\config\\units.cfg", Kind::kText, 8, 16);
  out.File("addon\\config\\shell.cfg", Kind::kText, 4, 10);
  out.Exact("addon\\config\\enable.flg", Kind::kText, 1);  // one byte: too small for the pack

  // Missions: .inf and .thm stay on disk, the rest is packed.
  auto mission = [&](const std::string& folder, const std::string& stem, int index) {
    std::string base = folder + "\\" + stem + "\\" + stem;
    out.Folder(folder + "\\" + stem);
    // Every seventh mission spells its extensions in capitals.
    bool upper = index % 7 == 3;
    out.File(base + (upper ? ".INF" : ".inf"), Kind::kText, 1, 3);
    out.File(base + (upper ? ".THM" : ".thm"), Kind::kText, 2, 6);
    out.File(base + ".bzn", Kind::kBinary, 8, 30);
    out.File(base + ".ter", Kind::kBinary, 20, 60);
    out.File(base + ".map", Kind::kBinary, 4, 12);
    out.File(base + ".lgt", Kind::kText, 0.5, 2);
    out.File(base + ".des", Kind::kText, 0.3, 1);
    out.File(base + ".bmp", Kind::kNoise, 8, 24);
  };
  for (int i = 1; i <= s.multi; ++i) mission("addon\\missions\\Multi", "m" + Number(i, 3), i);
  for (int i = 1; i <= s.single; ++i) mission("addon\\missions\\Single", "s" + Number(i, 3), i);

  // Maps: a .thm outside addon\missions is packed like anything else.
  for (int i = 1; i <= s.maps; ++i) {
    std::string stem = "map" + Number(i, 3);
    std::string base = "addon\\maps\\" + stem + "\\" + stem;
    out.Folder("addon\\maps\\" + stem);
    out.File(base + ".thm", Kind::kText, 2, 5);
    out.File(base + "_a.ter", Kind::kBinary, 20, 60);
    out.File(base + "_b.bzn", Kind::kBinary, 10, 30);
    out.File(base + "_c.cfg", Kind::kText, 1, 3);
    out.File(base + "_d.bmp", Kind::kNoise, 20, 60);
    out.File(base + "_e.pic", Kind::kNoise, 10, 30);
    out.File(base + "_f.lgt", Kind::kText, 0.5, 2);
    out.File(base + "_g.odf", Kind::kText, 1, 3);
  }

  for (int i = 0; i < s.textures; ++i) {
    std::string folder = "addon\\textures\\t" + Number(i, 2);
    out.Folder(folder);
    for (int k = 0; k < 7; ++k)
      out.File(folder + "\\tex" + Number(i, 2) + "_" + Number(k, 1) + ".bmp", Kind::kNoise, 60, 160);
  }

  // Weapons: an .inf outside addon\missions goes into the pack.
  for (int i = 0; i < s.weapons; ++i) {
    std::string stem = "w" + Number(i, 2);
    std::string folder = "addon\\weapons\\" + stem;
    out.Folder(folder);
    out.File(folder + "\\" + stem + ".odf", Kind::kText, 1, 4);
    out.File(folder + "\\" + stem + ".inf", Kind::kText, 1, 3);
    out.File(folder + "\\" + stem + ".wav", Kind::kNoise, 30, 90);
  }

  for (int k = 0; k < 8; ++k) out.File("addon\\sounds\\voice\\voice_" + Number(k, 2) + ".wav", Kind::kNoise, 100, 400);
  for (int k = 0; k < 8; ++k) out.File("addon\\sounds\\sfx\\sfx_" + Number(k, 2) + ".wav", Kind::kNoise, 100, 400);
  for (int k = 0; k < 3; ++k) out.File("addon\\sounds\\music\\music_" + Number(k, 2) + ".wav", Kind::kNoise, 100, 400);

  // One-byte files stay on disk wherever they are.
  out.Exact("addon\\weapons\\version.txt", Kind::kText, 1);
  out.Exact("addon\\textures\\version.txt", Kind::kText, 1);
  out.Exact("addon\\sounds\\version.txt", Kind::kText, 1);
}

void AddData(Layout& out, const Scale& s) {
  for (const char* sub : {"data", "data\\bindata", "data\\missions", "data\\shell", "data\\missions\\Multiplayer",
                          "data\\missions\\instant", "data\\fonts", "data\\movies", "data\\scripts",
                          "data\\bindata\\models", "data\\movies\\intro", "data\\scripts\\ai", "data\\scripts\\ui"})
    out.Folder(sub);
  for (int i = 0; i < s.shell; ++i) {
    std::string folder = "data\\shell\\s" + Number(i, 2);
    out.Folder(folder);
    out.File(folder + "\\screen" + Number(i, 2) + ".ui", Kind::kText, 2, 8);
  }
  for (int i = 0; i < s.multiplayer; ++i) {
    std::string folder = "data\\missions\\Multiplayer\\mp" + Number(i, 2);
    out.Folder(folder);
    out.File(folder + "\\mp" + Number(i, 2) + ".bzn", Kind::kBinary, 10, 40);
  }
  for (int i = 0; i < s.instant; ++i) out.Folder("data\\missions\\instant\\i" + Number(i, 2));  // left empty
  out.File("data\\bindata\\terrain.dat", Kind::kBinary, 100, 200);
  for (int k = 0; k < 3; ++k) out.File("data\\bindata\\models\\hull" + Number(k, 1) + ".mdl", Kind::kBinary, 30, 90);
  out.File("data\\fonts\\small.fnt", Kind::kBinary, 8, 16);
  out.File("data\\fonts\\Large.FNT", Kind::kBinary, 16, 32);
  out.File("data\\movies\\intro\\intro.bik", Kind::kNoise, 600, 900);
  out.File("data\\scripts\\ai\\attack.lua", Kind::kText, 4, 12);
  out.File("data\\scripts\\ai\\defend.lua", Kind::kText, 4, 12);
  out.File("data\\scripts\\ui\\menu.lua", Kind::kText, 4, 12);
  out.File("data\\scripts\\ui\\hud.lua", Kind::kText, 4, 12);
}

void AddTop(Layout& out) {
  out.File("thold.exe", Kind::kBinary, 1200, 1600);
  out.File("th2.dll", Kind::kBinary, 400, 700);
  out.File("Launcher.exe", Kind::kNoise, 150, 250);
  out.File("readme13.txt", Kind::kText, 15, 25);
  out.File("ChangeLog.txt", Kind::kText, 8, 12);
  out.File("Mixed.CASE.Txt", Kind::kText, 1, 3);
}

// Demo only: entries that are dropped or look odd.
void AddExtras(Layout& out) {
  out.Exact("addon\\config\\vssver.scc", Kind::kText, 48);  // source-control leftovers are dropped
  out.Exact("data\\shell\\mssccprj.scc", Kind::kText, 64);
  out.Exact("addon\\textures\\NOTES.SCC", Kind::kText, 40);  // only the lower-case ending is dropped
  out.Exact("data\\.scc", Kind::kText, 12);                  // exactly ".scc" is a name, not an ending
  out.Exact("data\\empty.txt", Kind::kText, 0);              // an empty file is dropped
  out.Exact("addon\\maps\\tiny.cfg", Kind::kText, 2);        // two bytes are enough for the pack
  out.Folder("myaddon");
  out.File("myaddon\\readme.txt", Kind::kText, 1, 2);  // "addon\" inside another name counts
  out.File("data\\missions\\x.dll", Kind::kBinary, 2, 4);
}

const ToolText kTool = {"make-demo-tree", "usage: make-demo-tree [--scale=demo|full] DIR\n",
                        "Writes the synthetic patch tree (demo or full size) into DIR.\n"};

const option kOptions[] = {
    {"scale", required_argument, nullptr, 's'},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0},
};

int Run(int argc, char** argv) {
  const Scale* scale = &kDemo;
  opterr = 0;
  int code;
  while ((code = getopt_long(argc, argv, ":hV", kOptions, nullptr)) != -1) {
    if (code != 's') return FinishWithCommonOption(kTool, code, argv, stdout, stderr);
    if (std::strcmp(optarg, "demo") != 0 && std::strcmp(optarg, "full") != 0)
      return UsageError(kTool, "--scale is demo or full", stderr);
    scale = optarg[0] == 'd' ? &kDemo : &kFull;
  }
  if (argc - optind != 1) return UsageError(kTool, "give one DIR", stderr);
  const char* dir = argv[optind];

  Layout layout(*scale);
  AddAddon(layout, *scale);
  AddData(layout, *scale);
  AddTop(layout);
  if (scale->extras) AddExtras(layout);

  uint32_t folders = 0;
  RouteTally tally;
  uint64_t bytes = 0;
  for (const Item& item : layout.items()) {
    std::string native = std::string(dir) + "/" + item.path;
    for (char& c : native)
      if (c == '\\') c = '/';
    if (item.folder) {
      ++folders;
      std::error_code error;
      std::filesystem::create_directories(native, error);
      if (!error) continue;
      std::fprintf(stderr, "make-demo-tree: cannot create %s: %s\n", native.c_str(), error.message().c_str());
      return kExitFailed;
    }
    std::string why;
    if (!demo::WriteNativeFile(native, demo::MakeContent(item.kind, item.path, item.size), &why)) {
      std::fprintf(stderr, "make-demo-tree: %s\n", why.c_str());
      return kExitFailed;
    }
    bytes += item.size;
    tally.Add(ClassifyEntry(item.path.c_str(), true, static_cast<int32_t>(item.size)));
  }
  std::printf("make-demo-tree: %u folders, %u files (%u to disk, %u to the pack, %u dropped), %llu bytes\n", folders,
              tally.Total(), tally.Of(EntryRoute::kDisk), tally.Of(EntryRoute::kPack), tally.Of(EntryRoute::kDrop),
              static_cast<unsigned long long>(bytes));
  return kExitOk;
}

}  // namespace

int main(int argc, char** argv) {
  OpenClosedStandardStreams();
  return FinishStandardOutput("make-demo-tree", Run(argc, argv));
}
