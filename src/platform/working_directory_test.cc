#include "platform/working_directory.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace corvane {
namespace {

TEST(WorkingDirectoryTest, IsTheAbsolutePathOfTheCurrentDirectory) {
  const Result<std::string> here = current_directory();
  ASSERT_TRUE(here);
  EXPECT_TRUE(std::filesystem::path(*here).is_absolute()) << *here;
  EXPECT_TRUE(std::filesystem::equivalent(*here, std::filesystem::current_path())) << *here;
}

}  // namespace
}  // namespace corvane
