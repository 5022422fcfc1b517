// Following the end of a log file: its last part first, then what is appended, starting over when
// the file is replaced or cut; files that are no regular files are refused without blocking.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "logs/LogTail.h"
#include "tests/support/ScratchFolder.h"

namespace torvane {
namespace {

class LogTailTest : public ::testing::Test {
  protected:
    std::string Path(const std::string& name = "L.LOG") const {
        return (Folder.Path() / name).string();
    }
    void Append(const std::string& text) const {
        std::ofstream(Path(), std::ios::binary | std::ios::app) << text;
    }
    // n records "record <i>\r\n" from `first` on.
    static std::string Records(int first, int n) {
        std::string text;
        for (int i = first; i < first + n; ++i) text += "record " + std::to_string(i) + "\r\n";
        return text;
    }

    test::TScratchFolder Folder;
    TLogTail Tail{1000};
};

TEST_F(LogTailTest, ShowsTheLastPartFromALineStartThenWhatIsAppended) {
    Folder.Write("L.LOG", Records(0, 10000));  // about 140 kB
    TLogTail::TLook look = Tail.Look(Path());
    EXPECT_TRUE(look.Restart);
    EXPECT_EQ(look.Error, "");
    EXPECT_LE(look.Text.size(), 1000u);
    EXPECT_GT(look.Text.size(), 900u);
    EXPECT_EQ(look.Text.rfind("record ", 0), 0u) << "starts at a line start";
    EXPECT_TRUE(look.Text.ends_with("record 9999\r\n"));

    Append(Records(10000, 2));
    look = Tail.Look(Path());
    EXPECT_FALSE(look.Restart);
    EXPECT_EQ(look.Text, Records(10000, 2));
    look = Tail.Look(Path());
    EXPECT_FALSE(look.Restart);
    EXPECT_EQ(look.Text, "");

    Append(Records(20000, 200));  // more than the tail at once: only its last part
    look = Tail.Look(Path());
    EXPECT_TRUE(look.Restart);
    EXPECT_LE(look.Text.size(), 1000u);
    EXPECT_TRUE(look.Text.ends_with("record 20199\r\n"));
}

TEST_F(LogTailTest, StartsOverWhenTheFileIsCutReplacedOrAnotherOne) {
    Folder.Write("L.LOG", Records(0, 5));
    EXPECT_EQ(Tail.Look(Path()).Text, Records(0, 5));
    Folder.Write("L.LOG", Records(7, 1));  // cut shorter
    TLogTail::TLook look = Tail.Look(Path());
    EXPECT_TRUE(look.Restart);
    EXPECT_EQ(look.Text, Records(7, 1));

    Folder.Write("new.LOG", Records(7, 3));
    std::filesystem::rename(Path("new.LOG"), Path());  // replaced by a longer file
    look = Tail.Look(Path());
    EXPECT_TRUE(look.Restart);
    EXPECT_EQ(look.Text, Records(7, 3));

    Folder.Write("other.LOG", Records(50, 1));
    look = Tail.Look(Path("other.LOG"));
    EXPECT_TRUE(look.Restart);
    EXPECT_EQ(look.Text, Records(50, 1));
}

TEST_F(LogTailTest, MissingFilesShowNothingAndOthersThanRegularOnesAreRefused) {
    TLogTail::TLook look = Tail.Look(Path("missing.LOG"));
    EXPECT_FALSE(look.Restart);
    EXPECT_EQ(look.Text, "");
    EXPECT_EQ(look.Error, "");

    Folder.Write("L.LOG", Records(0, 2));
    EXPECT_EQ(Tail.Look(Path()).Text, Records(0, 2));
    std::filesystem::remove(Path());
    ASSERT_EQ(::mkfifo(Path().c_str(), 0600), 0);  // no writer: opening it would wait forever
    look = Tail.Look(Path());
    EXPECT_TRUE(look.Restart) << "what was shown goes";
    EXPECT_EQ(look.Text, "");
    EXPECT_EQ(look.Error, "not a regular file");

    std::filesystem::create_symlink("/dev/zero", Path("zero.LOG"));  // would never end
    EXPECT_EQ(Tail.Look(Path("zero.LOG")).Error, "not a regular file");
}

}  // namespace
}  // namespace torvane
