// torvane-tool sequence as scripts read it: the entries added before an error, names that could
// forge lines, and a day's log that is no regular file.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/Clock.h"
#include "tests/support/ScratchFolder.h"
#include "tests/tools/ToolRun.h"

namespace torvane {
namespace {

// Runs torvane-tool in `folder`; its stderr follows its stdout in Out, in the order written.
test::TToolRun Tool(const std::filesystem::path& folder, const std::string& arguments) {
    return test::RunCommand("cd '" + folder.string() + "' && " + TORVANE_TOOL + " " + arguments +
                            " 2>&1");
}

class ToolSequenceTest : public ::testing::Test {
  protected:
    test::TScratchFolder Folder;
};

// /proc/self/mem is a regular file that cannot be read from its start, even by root.
TEST_F(ToolSequenceTest, AListThatCannotBeReadPrintsTheEntriesBeforeItThenTheError) {
    Folder.Touch("a.img");
    Folder.Touch("b.img");
    Folder.Write("l.lst", "b.img 12:30\n");
    std::filesystem::create_symlink("/proc/self/mem", Folder.Path() / "bad.lst");
    const test::TToolRun run = Tool(Folder.Path(), "sequence --at 12:00 a.img l.lst bad.lst b.img");
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Out,
              "entry 1 0 1 12:00:00.000 a.img\n"
              "entry 2 0 1 12:30:00.000 b.img\n"
              "current 2\n"
              "torvane-tool sequence: I/O error reading bad.lst: Input/output error\n");
}

TEST_F(ToolSequenceTest, ControlCharactersAndBackslashesInNamesAreEscaped) {
    for (const char* name :
         {"new\nline.img", "back\\slash.img", "tab\t.img", "esc\x1b[2J.img", "caf\xc3\xa9.img"}) {
        Folder.Touch(name);
    }
    const test::TToolRun run = Tool(Folder.Path(), "sequence --at 12:00 '*.img'");
    EXPECT_EQ(run.Status, 0);
    EXPECT_EQ(run.Out,
              "entry 1 0 1 12:00:00.000 back\\\\slash.img\n"
              "entry 2 0 1 12:00:00.000 caf\xc3\xa9.img\n"
              "entry 3 0 1 12:00:00.000 esc\\x1B[2J.img\n"
              "entry 4 0 1 12:00:00.000 new\\nline.img\n"
              "entry 5 0 1 12:00:00.000 tab\\t.img\n"
              "current 1\n");
    const test::TToolRun help = Tool(Folder.Path(), "--help");
    EXPECT_EQ(help.Status, 0);
    EXPECT_NE(help.Out.find("line feed as \\n"), std::string::npos) << help.Out;
}

TEST_F(ToolSequenceTest, ADayLogThatIsAFifoIsRefusedWithoutBlocking) {
    const TLocalTime day = LocalNow();
    char name[32];
    std::snprintf(name, sizeof name, "L%02d%02d%02d.LOG", day.Year % 100, day.Month, day.Day);
    ASSERT_EQ(::mkfifo((Folder.Path() / name).c_str(), 0600), 0);
    Folder.Touch("a.img");
    Folder.Write("l.lst", "a.img\n");
    const test::TToolRun run = Tool(Folder.Path(), "sequence --at 12:00 --log l.lst");
    EXPECT_EQ(run.Status, 0);
    EXPECT_EQ(run.Out, "torvane-tool sequence: Cannot write the log file " + Folder.Prefix() +
                           name +
                           ": not a regular file; logging stays off\n"
                           "entry 1 0 1 00:00:00.000 a.img\n"
                           "current 1\n");
}

}  // namespace
}  // namespace torvane
