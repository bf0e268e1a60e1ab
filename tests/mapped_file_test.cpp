#include "files/mapped_file.h"

#include <gtest/gtest.h>

#include <string>

#include "test_support.h"

using namespace testing_support;

namespace {

// Not a multiple of any page size, so the end of the view is checked too.
std::string Content(size_t size) {
  std::string text;
  for (size_t k = 0; text.size() < size; ++k) text += "byte run " + std::to_string(k) + "\n";
  text.resize(size);
  return text;
}

std::string Seen(const MappedFile& file) {
  return std::string(reinterpret_cast<const char*>(file.data()), file.size());
}

TEST(MappedFile, GivesEveryByteOfTheFileOrSaysWhyNot) {
  ScratchDir scratch;
  const std::string content = Content(70001);
  WriteFile(scratch.NativeAt("file.bin"), content);
  WriteFile(scratch.NativeAt("empty.bin"), "");
  MakeDir(scratch.At("folder"));

  struct Case {
    const char* name;
    size_t limit;
    ReadStatus status;
    const std::string* bytes;  // null: none to compare
    bool mapped;
  };
  const std::string none;
  const Case cases[] = {
      {"file.bin", SIZE_MAX, ReadStatus::kRead, &content, true},
      {"file.bin", content.size(), ReadStatus::kRead, &content, true},
      {"file.bin", content.size() - 1, ReadStatus::kTooLarge, nullptr, false},
      // No system maps an empty file: it is read, and holds nothing.
      {"empty.bin", SIZE_MAX, ReadStatus::kRead, &none, false},
      {"missing.bin", SIZE_MAX, ReadStatus::kCannotOpen, nullptr, false},
  };
  MappedFile file;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " limit " + std::to_string(c.limit));
    // One object throughout: each opening lets go of the one before.
    ASSERT_EQ(file.Open(scratch.NativeAt(c.name).c_str(), c.limit), c.status);
    EXPECT_EQ(file.mapped(), c.mapped);
    if (c.bytes) {
      EXPECT_EQ(Seen(file), *c.bytes);
    }
  }
  // A folder gives no bytes, whichever way the system refuses it.
  EXPECT_NE(file.Open(scratch.NativeAt("folder").c_str()), ReadStatus::kRead);
  EXPECT_EQ(file.Open(scratch.NativeAt("file.bin").c_str()), ReadStatus::kRead);
  file.Close();
  EXPECT_EQ(file.size(), 0u);
}

}  // namespace
