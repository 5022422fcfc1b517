// Names on their way over the bus: relative names and patterns made absolute against the
// caller's folder, file:// URIs turned into the local names they stand for, anything else refused.

#include <gtest/gtest.h>

#include "remote/RemoteNames.h"

namespace torvane {
namespace {

TEST(RemoteNames, RelativeNamesAndPatternsBecomeAbsolute) {
    struct Case {
        const char* Name;
        const char* Folder;
        const char* Expected;
    };
    const Case cases[] = {
        {"movie.img", "/home/ann", "/home/ann/movie.img"},
        {"movie.img", "/home/ann/", "/home/ann/movie.img"},
        {"sub/*.img", "/home/ann", "/home/ann/sub/*.img"},
        {"../list.lst", "/home/ann", "/home/ann/../list.lst"},
        {"/abs/m?.avi", "/home/ann", "/abs/m?.avi"},
        {"", "/home/ann", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AbsoluteName(c.Name, c.Folder), c.Expected) << c.Name << " in " << c.Folder;
}

TEST(RemoteNames, FileUrisGiveTheirLocalNameOthersNothing) {
    struct Case {
        const char* Uri;
        std::optional<std::string> Expected;
    };
    const Case cases[] = {
        {"file:///tmp/movie.img", "/tmp/movie.img"},
        {"file://localhost/tmp/a%20b.img", "/tmp/a b.img"},
        {"FILE:///tmp/x.avi", "/tmp/x.avi"},
        {"file:///tmp/caf%C3%A9.img", "/tmp/caf\xC3\xA9.img"},
        {"file:///tmp/raw%E9.img", "/tmp/raw\xE9.img"},  // not UTF-8: the bytes as escaped
        {"file:///tmp/100%25.img", "/tmp/100%.img"},
        {"file://server/share/movie.img", std::nullopt},
        {"file:///tmp/a.img?x=1", std::nullopt},
        {"file:///tmp/a.img#part", std::nullopt},
        {"file:///tmp/a%00b.img", std::nullopt},
        {"file:", std::nullopt},
        {"http://example.com/movie.img", std::nullopt},
        {"/tmp/movie.img", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LocalFileOfUri(QString::fromUtf8(c.Uri)), c.Expected) << c.Uri;
    EXPECT_TRUE(IsFileUri("File:///x"));
    EXPECT_FALSE(IsFileUri("https://x/y"));
}

}  // namespace
}  // namespace torvane
