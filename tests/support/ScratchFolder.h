#pragma once
// Test helpers for code that works with files: a scratch folder removed at the end of the test,
// a guard that makes a folder the current directory and restores the previous one, and a guard
// that points the executable-folder look-up somewhere else.

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/ExecutablePath.h"

namespace torvane::test {

class TScratchFolder {
  public:
    TScratchFolder() {
        std::random_device random;
        const auto base = std::filesystem::temp_directory_path();
        for (int attempt = 0; attempt < 100; ++attempt) {
            auto candidate = base / ("torvane-" + std::to_string(random()));
            if (std::filesystem::create_directory(candidate)) {
                Path_ = std::filesystem::canonical(candidate);
                return;
            }
        }
        throw std::runtime_error("no scratch folder");
    }
    ~TScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(Path_, ignored);
    }
    TScratchFolder(const TScratchFolder&) = delete;
    TScratchFolder& operator=(const TScratchFolder&) = delete;

    const std::filesystem::path& Path() const { return Path_; }
    // The folder as text with a trailing '/'.
    std::string Prefix() const { return Path_.string() + "/"; }

    // Writes a file (relative to the folder), creating its folders; the bytes as given.
    void Write(const std::string& name, std::string_view bytes) const {
        const auto file = Path_ / name;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out) throw std::runtime_error("cannot write " + file.string());
    }
    void Touch(const std::string& name) const { Write(name, "x"); }
    void MakeFolder(const std::string& name) const {
        std::filesystem::create_directories(Path_ / name);
    }
    std::string Read(const std::string& name) const {
        std::ifstream in(Path_ / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

  private:
    std::filesystem::path Path_;
};

// Makes a folder the current directory for its lifetime.
class TCurrentDirectory {
  public:
    explicit TCurrentDirectory(const std::filesystem::path& folder)
        : Previous_(std::filesystem::current_path()) {
        std::filesystem::current_path(folder);
    }
    ~TCurrentDirectory() {
        std::error_code ignored;
        std::filesystem::current_path(Previous_, ignored);
    }
    TCurrentDirectory(const TCurrentDirectory&) = delete;
    TCurrentDirectory& operator=(const TCurrentDirectory&) = delete;

  private:
    std::filesystem::path Previous_;
};

// Points the executable-folder look-up at a folder (with trailing '/') for its lifetime; the
// default points it at a folder that does not exist, so nothing is found there.
class TExecutableFolderOverride {
  public:
    explicit TExecutableFolderOverride(std::string folder = "/nonexistent-torvane-folder/") {
        SetExecutableFolder(std::move(folder));
    }
    ~TExecutableFolderOverride() { SetExecutableFolder({}); }
    TExecutableFolderOverride(const TExecutableFolderOverride&) = delete;
    TExecutableFolderOverride& operator=(const TExecutableFolderOverride&) = delete;
};

}  // namespace torvane::test
