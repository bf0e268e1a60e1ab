// Inputs the fuzz targets found that once hung or broke the reader, kept as
// they were found (the last byte is the targets' mode): the seed generator
// puts them into every archive target's corpus, and the tests replay them.
#pragma once

#include <string>
#include <vector>

namespace ace_fixture {

struct FoundInput {
  const char* name;  // also the seed's file name
  std::string bytes;
};

const std::vector<FoundInput>& FoundInputs();

}  // namespace ace_fixture
