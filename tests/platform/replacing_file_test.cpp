// The replacing file as the file system sees it: what is in the folder after each way a write
// can end (put in place, refused, replaced, cancelled, abandoned), and names of every legal
// length.

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/ReplacingFile.h"
#include "tests/support/ScratchFolder.h"

namespace torvane {
namespace {

namespace fs = std::filesystem;

// Every entry directly inside the folder, in directory order; callers compare against zero or one
// name, so the order does not matter.
std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    return names;
}

TEST(ReplacingFile, EachEndLeavesTheTargetAndNoTemporaryFile) {
    enum class TEnd { Commit, CommitReplacing, Cancel, Abandon };
    const struct {
        const char* What;
        bool TargetExists;
        TEnd End;
        int Error;          // Commit's result
        const char* After;  // the target's bytes afterwards; nullptr: no target
    } cases[] = {
        {"new target", false, TEnd::Commit, 0, "new"},
        {"existing target kept", true, TEnd::Commit, EEXIST, "old"},
        {"existing target replaced", true, TEnd::CommitReplacing, 0, "new"},
        {"cancelled before the rename", false, TEnd::Cancel, ECANCELED, nullptr},
        {"cancelled, existing target kept", true, TEnd::Cancel, ECANCELED, "old"},
        {"abandoned without commit", false, TEnd::Abandon, 0, nullptr},
    };
    // Each case gets a fresh scratch folder.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        test::TScratchFolder folder;
        const std::string target = (folder.Path() / "out.mp4").string();
        if (c.TargetExists) folder.Write("out.mp4", "old");
        {
            TReplacingFile file(target);
            ASSERT_TRUE(file.IsOpen()) << file.Error();
            // The temporary file sits in the target's own folder.
            EXPECT_EQ(fs::path(file.Path()).parent_path(), folder.Path());
            // The temporary name begins with the folder's prefix, then a dot, the target's name
            // and ".part-".
            EXPECT_EQ(file.Path().find(folder.Prefix() + ".out.mp4.part-"), 0u) << file.Path();
            ASSERT_EQ(file.Write("new", 3), 0);
            // Already set, so a commit that is handed it is cancelled: ECANCELED, and any existing
            // target is left as it was.
            const std::atomic<bool> cancel{true};
            switch (c.End) {
                case TEnd::Commit:
                    // Without permission to replace, an existing target yields EEXIST and keeps
                    // "old".
                    EXPECT_EQ(file.Commit(false), c.Error);
                    break;
                case TEnd::CommitReplacing:
                    EXPECT_EQ(file.Commit(true), c.Error);
                    break;
                case TEnd::Cancel:
                    EXPECT_EQ(file.Commit(true, &cancel), c.Error);
                    break;
                case TEnd::Abandon:
                    // Before the object ends the temporary file exists; afterwards the folder must
                    // be empty.
                    EXPECT_TRUE(fs::exists(file.Path()));
                    break;
            }
        }
        if (c.After) {
            EXPECT_EQ(Names(folder.Path()), std::vector<std::string>{"out.mp4"});
            EXPECT_EQ(folder.Read("out.mp4"), c.After);
        } else {
            EXPECT_TRUE(Names(folder.Path()).empty());
        }
    }
}

TEST(ReplacingFile, TemporaryNameStaysWithinNameMaxForEveryLegalName) {
    test::TScratchFolder folder;
    // From the shortest name with a 4-character extension up to NAME_MAX; the temporary name adds
    // text around the target's name, yet must still fit.
    for (const size_t length : {size_t(5), size_t(200), size_t(241), size_t(NAME_MAX)}) {
        SCOPED_TRACE(length);
        // length - 4 letters plus ".gif" gives a name of exactly length characters, e.g. 5 gives
        // "a.gif".
        const std::string name = std::string(length - 4, 'a') + ".gif";
        const std::string target = (folder.Path() / name).string();
        TReplacingFile file(target);
        ASSERT_TRUE(file.IsOpen()) << file.Error();
        EXPECT_LE(fs::path(file.Path()).filename().string().size(), size_t(NAME_MAX));
        // Committing with nothing written still puts an empty regular file in place.
        ASSERT_EQ(file.Commit(false), 0);
        EXPECT_TRUE(fs::is_regular_file(target));
        // Removed so that each length starts in an empty folder, which the last check then
        // confirms.
        fs::remove(target);
    }
    EXPECT_TRUE(Names(folder.Path()).empty());
}

TEST(ReplacingFile, MissingFolderIsReportedNotCreated) {
    test::TScratchFolder folder;
    // The parent folder "none" does not exist: opening fails with ENOENT and the folder is not
    // created.
    TReplacingFile file((folder.Path() / "none" / "out.gif").string());
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(file.Error(), ENOENT);
    EXPECT_FALSE(fs::exists(folder.Path() / "none"));
}

}  // namespace
}  // namespace torvane
