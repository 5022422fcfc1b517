#pragma once
// TListFileReader: reads a list file line by line. A line ends at CR LF (Windows), at CR alone or
// at LF alone (Linux): an LF directly after a CR belongs to that CR's line end. The character 26
// (Ctrl-Z) ends the file. Lines have no length limit. Bytes are passed on as they are.
//
// Owned by the one list reading that opens it; not shared between threads.

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "common/FileHandle.h"

namespace torvane {

class TListFileReader {
  public:
    // Opens the file for reading, a regular file only; IsOpen tells whether that worked.
    explicit TListFileReader(const std::string& fileName);

    bool IsOpen() const { return File_ != nullptr; }

    // The next line, without its end, into line. False at the end of the file. A read error
    // throws TIOError naming the file.
    bool ReadLine(std::string& line);

  private:
    bool Fill();  // false at the end of the file
    int Peek();   // the next byte, or -1 at the end of the file

    TFileHandle File_;
    std::string FileName_;
    std::vector<char> Buffer_;
    size_t Position_ = 0;
    size_t Filled_ = 0;
    bool Ended_ = false;  // end of file or Ctrl-Z seen
};

}  // namespace torvane
