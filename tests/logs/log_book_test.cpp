// The logbook's file: its name, the bytes of its records, appending, and its failures.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>

#include "common/IOError.h"
#include "logs/LogBook.h"
#include "tests/support/DiagnosticCapture.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/FixedClock.h"
#include "tests/support/ScratchFolder.h"

namespace torvane {
namespace {

using namespace std::string_literals;

constexpr double At(int h, int m, int s) {
    return ((h * 60 + m) * 60 + s) / 86400.0;
}

class LogBookTest : public ::testing::Test {
  protected:
    std::string Written() const { return Folder.Read("L261216.LOG"); }

    test::TScratchFolder Folder;
    test::TCurrentDirectory InFolder{Folder.Path()};
    test::TFixedClock Clock{1000, {2026, 12, 16, 14, 0, 0, 0}};
    test::TDiagnosticCapture Diagnostics;
    TLogBook LogBook;
};

TEST_F(LogBookTest, FileIsNamedAfterTheDayLoggingIsSwitchedOn) {
    EXPECT_FALSE(LogBook.IsOpen());
    Clock.SetLocal({2002, 3, 5, 23, 59, 0, 0});
    ASSERT_TRUE(LogBook.OpenLog());
    EXPECT_TRUE(LogBook.IsOpen());
    EXPECT_EQ(LogBook.FileName(), "L020305.LOG");
    EXPECT_EQ(LogBook.LogPath(), (Folder.Path() / "L020305.LOG").string());
    EXPECT_TRUE(LogBook.OpenLog());  // already on: same file
    // Past midnight the records still go to the day it was switched on.
    Clock.SetLocal({2002, 3, 6, 0, 1, 0, 0});
    LogBook.WriteText("late");
    LogBook.CloseLog();
    EXPECT_FALSE(LogBook.IsOpen());
    EXPECT_EQ(Folder.Read("L020305.LOG"), "late");
    EXPECT_FALSE(std::filesystem::exists(Folder.Path() / "L020306.LOG"));
    EXPECT_EQ(LogBook.LogPath(), (Folder.Path() / "L020306.LOG").string());  // where it would go
    ASSERT_TRUE(LogBook.OpenLog());
    EXPECT_EQ(LogBook.FileName(), "L020306.LOG");
}

TEST_F(LogBookTest, MovieRecordsByteForByte) {
    const TRollEntry fromList{"clips/a.img", At(8, 0, 0), 3, rkIMG};
    struct TCase {
        uint32_t Prev, Cur;
        double End;
        const TRollEntry* Entry;
        int32_t Position;
        std::string Bytes;
    };
    const TCase cases[] = {
        {1000, 13340, At(14, 5, 7), &fromList, 2, "clips/a.img\0 12.340 14:5:7 #3\r\n"s},
        {1000, 13340, At(9, 5, 7), &fromList, 2, "clips/a.img\0 12.340  9:5:7 #3\r\n"s},
        {0, 20, At(10, 0, 0), &fromList, 1, "clips/a.img\0 0.020 10:0:0 #3\r\n"s},
        {20, 0, At(0, 0, 9), &fromList, 1, "clips/a.img\0 -0.020  0:0:9 #3\r\n"s},
        // The millisecond clock wrapped between the stamps: still 0.512 s.
        {0xFFFFFF00u, 0x00000100u, At(23, 59, 59), &fromList, 1,
         "clips/a.img\0 0.512 23:59:59 #3\r\n"s},
        {0, 20, At(9, 5, 7), nullptr, 5, "#ERROR 0.020  9:5:7 #5\r\n"s},
    };
    ASSERT_TRUE(LogBook.OpenLog());
    std::string expected;
    for (const TCase& c : cases) {
        LogBook.Record(c.Prev, c.Cur, c.End, c.Entry, c.Position);
        expected += c.Bytes;
        EXPECT_EQ(Written(), expected);
    }
}

TEST_F(LogBookTest, ReopeningTheSameDayAppends) {
    Folder.Write("L261216.LOG", "earlier\r\n");
    ASSERT_TRUE(LogBook.OpenLog());
    LogBook.WriteText("first");
    LogBook.WriteLineEnd();
    LogBook.CloseLog();
    ASSERT_TRUE(LogBook.OpenLog());
    LogBook.WriteNumber(-42);
    LogBook.WriteLineEnd();
    EXPECT_EQ(Written(), "earlier\r\nfirst\r\n-42\r\n");  // complete without closing
}

TEST_F(LogBookTest, EverythingIsMirroredToTheDiagnosticOutput) {
    const TRollEntry entry{"clips/a.img", At(8, 1, 2), 3, rkIMG};
    LogBook.WriteText("#Source: ");
    LogBook.WriteNumber(2);
    LogBook.WriteText(">x.lst");
    LogBook.WriteLineEnd();
    LogBook.Record(0, 1500, At(9, 5, 7), &entry, 4);
    LogBook.Record(0, 1500, At(9, 5, 7), nullptr, 6);
    EXPECT_EQ(Diagnostics.Text(),
              "#Source: 2>x.lst\n"
              "a.img        1.500  9:5:7 #3[4 08:01:02]\n"
              "#ERROR       1.500  9:5:7 #6\n");
    // Logging was off: no file anywhere.
    EXPECT_TRUE(std::filesystem::is_empty(Folder.Path()));
}

TEST_F(LogBookTest, FolderWhereTheFileCannotBeCreatedLeavesLoggingOff) {
    Folder.MakeFolder("L261216.LOG");  // the name is taken by a folder
    EXPECT_FALSE(LogBook.OpenLog());
    EXPECT_FALSE(LogBook.IsOpen());
    LogBook.WriteText("still mirrored");
    EXPECT_EQ(Diagnostics.Text(), "still mirrored");
    const test::TCurrentDirectory gone(Folder.Path() / "L261216.LOG");
    std::filesystem::remove(Folder.Path() / "L261216.LOG");  // current directory removed
    EXPECT_FALSE(LogBook.OpenLog());
}

// A full disk fails every record: the first failure is raised (and shown), the repeats only go
// to the diagnostic output, until a write succeeds or logging is switched off and on.
TEST_F(LogBookTest, WriteErrorIsRaisedOnceWhileItRepeats) {
    ASSERT_TRUE(LogBook.OpenLog());
    const TRollEntry entry{"a.img", 0, 1, rkIMG};
    auto record = [&] { LogBook.Record(0, 20, At(9, 0, 0), &entry, 1); };
    auto raised = [&](const std::function<void()>& write) {
        try {
            write();
        } catch (const TIOError& error) {
            EXPECT_EQ(error.FileName(), (Folder.Path() / "L261216.LOG").string());
            return true;
        }
        return false;
    };
    {
        const test::TFileSizeLimit diskFull;
        EXPECT_TRUE(raised(record));
        EXPECT_FALSE(raised(record));
        EXPECT_FALSE(raised([&] {
            LogBook.WriteText("#Source: ");
            LogBook.WriteLineEnd();
        }));
        EXPECT_TRUE(LogBook.IsOpen());
        EXPECT_NE(Diagnostics.Text().find("I/O error writing " + Folder.Prefix() + "L261216.LOG"),
                  std::string::npos);
    }
    EXPECT_FALSE(raised(record));  // the disk has room again
    {
        const test::TFileSizeLimit diskFull(Written().size());
        EXPECT_TRUE(raised(record));
        EXPECT_FALSE(raised(record));
        LogBook.CloseLog();
        ASSERT_TRUE(LogBook.OpenLog());
        EXPECT_TRUE(raised(record));
    }
    EXPECT_EQ(Written(), "a.img\0 0.020  9:0:0 #1\r\n"s);  // only the record written with room
}

// A full disk that leaves room for part of a record: the part is taken off again, whether the
// record is the first one or follows others, so what follows starts on a record of its own.
TEST_F(LogBookTest, RecordCutShortByAFullDiskLeavesNoPartBehind) {
    ASSERT_TRUE(LogBook.OpenLog());
    const TRollEntry entry{"a.img", 0, 1, rkIMG};
    const std::string whole = "a.img\0 0.020  9:0:0 #1\r\n"s;
    auto record = [&] {
        try {
            LogBook.Record(0, 20, At(9, 0, 0), &entry, 1);
        } catch (const TIOError&) {  // the first failure is raised, its repeats are not
        }
    };
    for (const size_t room : {size_t{7}, whole.size() + 3}) {
        {
            const test::TFileSizeLimit diskFull(room);
            record();
            record();
        }
        record();
        const std::string text = Written();
        EXPECT_EQ(text, room > whole.size() ? whole + whole : whole) << room;
        std::filesystem::resize_file(Folder.Path() / "L261216.LOG", 0);
    }
}

TEST_F(LogBookTest, DayLogThatIsNoRegularFileIsRefusedWithoutBlocking) {
    const std::string path = (Folder.Path() / "L261216.LOG").string();
    for (const bool fifo : {true, false}) {
        SCOPED_TRACE(fifo ? "FIFO" : "device");
        std::filesystem::remove(path);
        if (fifo) {
            ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
        } else {
            std::filesystem::create_symlink("/dev/null", path);
        }
        EXPECT_FALSE(LogBook.OpenLog());
        EXPECT_FALSE(LogBook.IsOpen());
        EXPECT_EQ(LogBook.OpenError(),
                  "Cannot write the log file " + path + ": not a regular file");
    }
    std::filesystem::remove(path);
    ASSERT_TRUE(LogBook.OpenLog());
    EXPECT_EQ(LogBook.OpenError(), "");
}

}  // namespace
}  // namespace torvane
