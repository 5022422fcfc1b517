// The directory search and path parts.

#include <gtest/gtest.h>

#include "platform/DirectorySearch.h"
#include "tests/support/ScratchFolder.h"

namespace torvane {
namespace {

using Strings = std::vector<std::string>;

TEST(DirectorySearch, LiteralAndWildcardNamesFindOnlyVisibleOrdinaryFiles) {
    test::TScratchFolder folder;
    folder.Touch("a.img");
    folder.Touch(".hidden.img");
    folder.MakeFolder("sub.img");
    const std::string prefix = folder.Prefix();
    // The patterns are built with explicit lengths, so an embedded NUL stays inside the name. A
    // search that stopped at the NUL would wrongly match a.img or every file.
    const std::pair<std::string, Strings> cases[] = {
        {prefix + "a.img", {"a.img"}},
        {prefix + ".hidden.img", {}},
        {prefix + ".*", {}},
        {prefix + "sub.img", {}},
        {prefix + "*", {"a.img"}},
        {prefix + "*.img", {"a.img"}},
        {prefix + "A.img", {}},  // names are case-sensitive
        {prefix, {}},
        {prefix + "missing/*.img", {}},
        {prefix + std::string("a.img\0x", 7), {}},  // never a shorter name
        {prefix + std::string("*\0", 2), {}},
    };
    for (const auto& [pattern, names] : cases) EXPECT_EQ(FindFiles(pattern), names) << pattern;
}

// TCurrentDirectory switches the working directory for this test's scope. A match found through a
// relative folder part is returned as its bare file name.
TEST(DirectorySearch, RelativePatternsUseTheCurrentDirectory) {
    test::TScratchFolder folder;
    folder.Touch("z.avi");
    folder.Touch("d/y.avi");
    const test::TCurrentDirectory inFolder(folder.Path());
    EXPECT_EQ(FindFiles("*.avi"), (Strings{"z.avi"}));
    EXPECT_EQ(FindFiles("d/?.avi"), (Strings{"y.avi"}));
    EXPECT_EQ(FindFiles("z.avi"), (Strings{"z.avi"}));
}

TEST(DirectorySearch, FolderAndFileNameParts) {
    EXPECT_EQ(FolderPart("/a/b/c.img"), "/a/b/");
    EXPECT_EQ(FileNamePart("/a/b/c.img"), "c.img");
    EXPECT_EQ(FolderPart("c.img"), "");
    EXPECT_EQ(FileNamePart("c.img"), "c.img");
    // A trailing slash makes the whole string a folder with an empty file name.
    EXPECT_EQ(FolderPart("dir/"), "dir/");
    EXPECT_EQ(FileNamePart("dir/"), "");
    EXPECT_EQ(FolderPart("a\\b.img"), "");  // '\' is no separator here
}

}  // namespace
}  // namespace torvane
