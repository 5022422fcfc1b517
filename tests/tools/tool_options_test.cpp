// torvane-tool's option lines, as a user types them: every subcommand reads its options alike.
// A wrong line gets status 2 and one problem worded the same everywhere ("bad option '--x'",
// "--x needs a number from A to B, not V"), with the usage; "--" ends the options, so a name that
// starts with dashes can still be given. (What each subcommand does with good options, and the
// refusals its own tests already show, stay in those tests.)

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/support/ImgBuilder.h"
#include "tests/support/ScratchFolder.h"
#include "tests/tools/ToolRun.h"

namespace torvane {
namespace {

class ToolOptionsTest : public ::testing::Test {
  protected:
    ToolOptionsTest() {
        test::TImgBuilder builder;
        for (int i = 0; i < 3; ++i)
            builder.Frame(2, 0, test::RunCodes(static_cast<uint8_t>(i), 2560));
        const test::TBytes movie = builder.Bytes();
        for (const char* name : {"a.img", "--dashed.img", "-dash.img"})
            Folder.Write(name, std::string(movie.begin(), movie.end()));
    }

    // Runs torvane-tool in the folder with the arguments as a shell reads them.
    test::TToolRun Tool(const std::string& arguments) const {
        const std::string err = Folder.Prefix() + "stderr.txt";
        test::TToolRun run = test::RunCommand("cd " + Folder.Path().string() +
                                              " && " TORVANE_TOOL " " + arguments + " 2>" + err);
        if (std::FILE* in = std::fopen(err.c_str(), "r")) {
            run.Err = test::ReadRest(in);
            std::fclose(in);
        }
        return run;
    }

    // The usage line of a subcommand, as --help lists it.
    std::string Usage(const std::string& subcommand) {
        if (Help.empty()) Help = Tool("--help").Out;
        const std::size_t at = Help.find("  " + subcommand + " ");
        if (at == std::string::npos) return "(no usage for " + subcommand + ")";
        return "usage: torvane-tool " + Help.substr(at + 2, Help.find('\n', at) - at - 2);
    }

    test::TScratchFolder Folder;
    std::string Help;  // what torvane-tool --help printed, once asked for
};

TEST_F(ToolOptionsTest, AWrongLineSaysWhatIsWrongWithTheUsage) {
    struct TCase {
        std::string Subcommand;
        std::string Arguments;
        std::string Problem;  // empty: the usage alone
    };
    const TCase cases[] = {
        {"play", "--ticks 0 a.img", "--ticks needs a number from 1 to 100000000, not 0"},
        {"play", "--ticks 12x a.img", "--ticks needs a number from 1 to 100000000, not 12x"},
        {"play", "--ticks +-5 a.img", "--ticks needs a number from 1 to 100000000, not +-5"},
        {"play", "--ticks 100000001 a.img",
         "--ticks needs a number from 1 to 100000000, not 100000001"},
        {"play", "a.img --ticks", "--ticks needs a number from 1 to 100000000"},
        {"play", "--max-blocks 256 a.img", "--max-blocks needs a number from 0 to 255, not 256"},
        {"play", "--max-blocks -1 a.img", "--max-blocks needs a number from 0 to 255, not -1"},
        {"play", "--rate 55.5 a.img", "--rate needs 50 or 55, not 55.5"},
        {"play", "--av-trace", "--av-trace needs a file"},
        {"play", "--loud a.img", "bad option '--loud'"},
        {"play", "--ticks 5", ""},
        // A control character in a value is escaped, never sent to the terminal.
        {"play", "--ticks \"$(printf '1\\0332')\" a.img",
         "--ticks needs a number from 1 to 100000000, not 1\\x1B2"},
        {"show", "--rate", "--rate needs 50 or 55"},
        {"show", "--output", "--output needs a URL"},
        {"schedule", "--date a.img", "--date needs a date YYYY-MM-DD, not a.img"},
        {"frames", "--count 0 a.img", "--count needs a number from 1 to 2147483647, not 0"},
        {"frames", "--max-blocks x a.img",
         "--max-blocks needs a number from 0 to 2147483647, not x"},
        {"frames", "--rate 60 a.img", "--rate needs 50 or 55, not 60"},
        {"frames", "--colour a.img", "bad option '--colour'"},
        {"frames", "a.img a.img", "one FILE only"},
        {"frames", "--pixels", ""},
        {"info", "--pixels a.img", "bad option '--pixels'"},
        {"info", "a.img a.img", ""},
        {"info", "", ""},
        {"sequence", "--at 24:00 a.img", "--at needs a time HH:MM[:SS[.mmm]], not 24:00"},
        {"sequence", "--verbose a.img", "bad option '--verbose'"},
        {"check", "--area 0.0.1 a.img",
         "--area needs a number more than 0, at most 100, not 0.0.1"},
        {"check", "--area nan a.img", "--area needs a number more than 0, at most 100, not nan"},
        {"check", "--csv", "--csv needs a file"},
        {"check", "--json", ""},
        {"encode", "a.img -o out.img --fps", "--fps needs a number"},
        {"encode", "a.img -o out.img --block-seconds 0",
         "--block-seconds needs a number more than 0, not 0"},
        {"encode", "-q a.img -o out.img", "bad option '-q'"},
        {"encode", "a.img a.img -o out.img", "more than one input"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Subcommand + " " + c.Arguments);
        const test::TToolRun run = Tool(c.Subcommand + " " + c.Arguments);
        EXPECT_EQ(run.Status, 2);
        EXPECT_EQ(run.Out, "");
        const std::string usage = Usage(c.Subcommand);
        EXPECT_EQ(run.Err, c.Problem.empty() ? usage + "\n"
                                             : "torvane-tool " + c.Subcommand + ": " + c.Problem +
                                                   "\n" + usage + "\n");
    }
}

// The export promises one line on stderr: the usage follows the problem on it.
TEST_F(ToolOptionsTest, TheExportSaysItOnOneLine) {
    const std::pair<std::string, std::string> cases[] = {
        {"--scale 17 a.img -o out.gif", "--scale needs a number from 1 to 16, not 17"},
        {"--passes 0 a.img -o out.gif", "--passes needs a number from 1 to 10000, not 0"},
        {"--seconds 86401 a.img -o out.gif",
         "--seconds needs a number more than 0, at most 86400, not 86401"},
        {"-x a.img -o out.gif", "bad option '-x'"},
        {"a.img -o", "-o needs a value"},
    };
    if (Usage("export").starts_with("(no usage"))
        GTEST_SKIP() << "built without the GUI: no export";
    for (const auto& [arguments, problem] : cases) {
        SCOPED_TRACE(arguments);
        const test::TToolRun run = Tool("export " + arguments);
        EXPECT_EQ(run.Status, 2);
        EXPECT_EQ(run.Err, "torvane-tool export: " + problem + " (" + Usage("export") + ")\n");
    }
}

// "--" ends the options; where a subcommand has no options of one dash, "-name" is a name. (And a
// number may carry a '+'.)
TEST_F(ToolOptionsTest, NamesThatStartWithDashes) {
    const test::TToolRun frames = Tool("frames --count 1 -- --dashed.img");
    EXPECT_EQ(frames.Status, 0) << frames.Err;
    EXPECT_EQ(frames.Out, "frame 1 hold 2 flags 4\n");
    EXPECT_EQ(Tool("frames --count +1 -dash.img").Out, frames.Out);  // "+1" as strtol reads it
    EXPECT_EQ(Tool("info -- --dashed.img").Out, Tool("info a.img").Out);
    const test::TToolRun sequence = Tool("sequence --at 12:00 -- --dashed.img -dash.img");
    EXPECT_EQ(sequence.Status, 0) << sequence.Err;
    EXPECT_NE(sequence.Out.find(" --dashed.img\n"), std::string::npos) << sequence.Out;
    EXPECT_NE(sequence.Out.find(" -dash.img\n"), std::string::npos) << sequence.Out;
    // The check reads its options first: a name ends them.
    const test::TToolRun check = Tool("check --rate 50 a.img --json");
    EXPECT_EQ(check.Status, 2);
    EXPECT_NE(check.Err.find("--json"), std::string::npos) << check.Err;
}

}  // namespace
}  // namespace torvane
