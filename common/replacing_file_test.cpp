#include "common/replacing_file.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/temp_dir.hpp"

namespace pc {
namespace {

using testing::EntriesIn;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

// Writes bytes into a replacement begun for target, closed and ready to commit.
void Fill(ReplacingFile& replacement, const std::string& target, std::string_view bytes) {
  HostFile file = replacement.Begin(target, SourceSite::current());
  file.WriteAll(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                SourceSite::current());
  file.Close(SourceSite::current());
}

// A name that was free when it was looked at and that another program took before the commit
// keeps that program's file (varnel.ini written meanwhile, a program saved meanwhile); the new
// bytes can still go beside it.
TEST(ReplacingFile, ANameTakenMeanwhileIsNeverReplaced) {
  TempDir dir;
  ReplacingFile replacement;
  Fill(replacement, "NEW.BAS", "ours");
  WriteFile("NEW.BAS", "theirs");
  EXPECT_NE(replacement.TryCommit(nullptr), 0);
  EXPECT_TRUE(replacement.ChangedMeanwhile());
  EXPECT_EQ(ReadFile("NEW.BAS"), "theirs");
  EXPECT_EQ(replacement.KeepAside(".received"), "NEW.BAS.received");
  EXPECT_EQ(ReadFile("NEW.BAS.received"), "ours");
  EXPECT_EQ(EntriesIn(dir.Path()), 2u);
  // Free at the commit: it takes the name.
  ReplacingFile second;
  Fill(second, "FREE.BAS", "ours");
  EXPECT_EQ(second.TryCommit(nullptr), 0);
  EXPECT_EQ(ReadFile("FREE.BAS"), "ours");
}

// A temporary file that holds bytes that exist nowhere else stays when nothing moves it: the
// failure that ends the run never removes it.
TEST(ReplacingFile, BytesKeptOnFailureOutliveTheReplacement) {
  TempDir dir;
  std::string temporary;
  {
    ReplacingFile replacement;
    Fill(replacement, "P.BAS", "received");
    replacement.KeepOnFailure();
    temporary = replacement.TemporaryName();
    replacement.Abandon();
  }
  EXPECT_EQ(ReadFile(temporary), "received");
  {
    ReplacingFile replacement;
    Fill(replacement, "Q.BAS", "not kept");
  }
  EXPECT_EQ(EntriesIn(dir.Path()), 1u);
}

}  // namespace
}  // namespace pc
