// What a reinstall leaves as it is: a pack kept only when its entries are the
// payload's, each entry then compared byte for byte, and files compared whole.
#include "engine/in_place.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archive/ace_crc.h"
#include "engine/game_folder.h"
#include "pack/pack_writer.h"
#include "pack_fixtures.h"
#include "test_support.h"

using namespace testing_support;

namespace {

const std::string kFirst(3000, 'a');  // long enough to be stored compressed
const std::string kSecond = "the second entry";

// Describes content the way a plan does, by name, size and CRC, so an entry matches only if all
// three come from the same bytes.
PlannedFile Planned(const char* name, const std::string& content) {
  return PlannedFile{name, static_cast<uint32_t>(content.size()),
                     AceCrc32(kAceCrcStart, content.data(), static_cast<uint32_t>(content.size()))};
}

// Writes a new two-entry pack for each test, along with the planned files that describe it, so a
// test may damage the pack without affecting the others.
class InPlaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PackWriter writer;
    ASSERT_TRUE(writer.Create(pack.c_str(), kPackName));
    // Stored with a folder and a capital F, while the plan says "first.cfg"; the tests expect the
    // two to match all the same.
    ASSERT_TRUE(pack_fixtures::AddContent(writer, "addon\\config\\First.cfg", kFirst));
    ASSERT_TRUE(pack_fixtures::AddContent(writer, "addon\\second.txt", kSecond));
    writer.Finish();
  }

  ScratchDir scratch;
  // Members are initialised in the order they are declared, so scratch must stay above pack, which
  // takes its path from it.
  const std::string pack = scratch.At(kPackName);
  const PlannedFile first = Planned("first.cfg", kFirst), second = Planned("second.txt", kSecond);
};

TEST_F(InPlaceTest, APackIsKeptOnlyWhenItHoldsThePayloadsEntries) {
  PlannedFile otherCrc = second, otherSize = second;
  // Flipping one bit is certain to give a different CRC, while name and size stay equal, so this
  // case can fail on the CRC alone.
  otherCrc.crc ^= 1;
  otherSize.size += 1;
  const struct {
    const char* what;
    std::vector<PlannedFile> entries;
    bool listed;
    bool kept;
  } cases[] = {
      {"the same entries", {first, second}, true, true},
      {"one entry fewer", {first}, true, false},
      {"one entry more", {first, second, Planned("third.txt", "3")}, true, false},
      {"another order", {second, first}, true, false},
      {"another name", {first, Planned("other.txt", kSecond)}, true, false},
      {"another CRC", {first, otherCrc}, true, false},
      {"another size", {first, otherSize}, true, false},
      {"a name no pack takes", {first, second}, false, false},
  };
  for (const auto& c : cases) {
    PayloadPlan plan;
    plan.pack = c.entries;
    plan.packListed = c.listed;
    // A new KeptPack for each case, so that no result carries over from the one before.
    KeptPack kept;
    EXPECT_EQ(kept.Load(pack, plan, kPackName), c.kept) << c.what;
    EXPECT_EQ(kept.Kept(), c.kept) << c.what;
  }

  // A pack cut short is built again, and so is a missing one.
  PayloadPlan plan;
  plan.pack = {first, second};
  const std::string whole = ReadFile(pack);
  // The plan still names the right entries; only the last 3 bytes of the file are gone, so the
  // refusal has to come from reading the pack itself.
  WriteFile(pack, whole.substr(0, whole.size() - 3));
  KeptPack cut;
  EXPECT_FALSE(cut.Load(pack, plan, kPackName));
  KeptPack missing;
  EXPECT_FALSE(missing.Load(scratch.At("none.pak"), plan, kPackName));
}

TEST_F(InPlaceTest, AKeptPacksEntriesAreComparedByteForByteAndRefusedAsThePackWould) {
  PayloadPlan plan;
  // packListed keeps its default here, and the Load below succeeds only if that default counts as
  // listed.
  plan.pack = {first, second};
  KeptPack kept;
  ASSERT_TRUE(kept.Load(pack, plan, kPackName));
  std::string otherBytes = kSecond;
  // Index 3 is the space, 0x20, so the XOR turns it into a zero byte. The size stays 16, and a
  // comparison that stopped at a zero byte would miss the rest.
  otherBytes[3] ^= 0x20;
  const struct {
    const char* name;
    std::string content;
    KeptEntry expected;
  } entries[] = {
      {"addon\\config\\First.cfg", kFirst, KeptEntry::kHeld},
      {"addon\\maps\\FIRST.CFG", kSecond, KeptEntry::kRefused},  // a name it holds already
      {"addon\\patch13.pak", "its own name", KeptEntry::kRefused},
      {"addon\\second.txt", otherBytes, KeptEntry::kDiffers},  // the same size, other bytes
  };
  // One KeptPack serves all rows in turn, so the two refusals must not keep second.txt from being
  // compared after them.
  for (const auto& e : entries) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(e.content.data());
    EXPECT_EQ(kept.Compare(e.name, bytes, static_cast<uint32_t>(e.content.size())), e.expected) << e.name;
  }
}

TEST_F(InPlaceTest, AFileHoldsOnlyExactlyTheseBytes) {
  const std::string file = scratch.At("file.txt");
  WriteFile(file, kSecond);
  std::string oneByteOff = kSecond;
  // Changes the final 'y' to 'x', so the difference shows only if the comparison reaches the last
  // byte.
  oneByteOff.back() ^= 1;
  const struct {
    const char* what;
    std::string content;
    bool holds;
  } cases[] = {
      {"the same bytes", kSecond, true},
      {"one byte differs", oneByteOff, false},
      {"one byte more", kSecond + "!", false},
      {"one byte fewer", kSecond.substr(1), false},
      {"nothing", "", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FileHolds(file, reinterpret_cast<const unsigned char*>(c.content.data()),
                        static_cast<uint32_t>(c.content.size())),
              c.holds)
        << c.what;
  // Zero bytes are asked for, yet a missing file does not hold them; the empty file below does.
  // Null is fine as the pointer in both calls, as the size is 0.
  EXPECT_FALSE(FileHolds(scratch.At("missing.txt"), nullptr, 0));
  WriteFile(file, "");
  EXPECT_TRUE(FileHolds(file, nullptr, 0)) << "an empty file holds no bytes";
}

}  // namespace
