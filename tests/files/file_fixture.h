// Tests that touch files: a fresh folder of their own as the working directory, the
// string store for names, and small helpers to make and look at files.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "runtime/files/file_table.h"
#include "runtime/frame/errors.h"
#include "runtime/strings/string_store.h"
#include "tests/support/processes.h"

class FileTest : public testing::Test {
 public:
  void SetUp() override {
    // Each test runs in a process of its own: the process's number names its folder.
    folder = std::filesystem::temp_directory_path() / ("ravok-files-" + std::to_string(process_id()));
    std::filesystem::remove_all(folder);
    ASSERT_TRUE(std::filesystem::create_directory(folder));
    std::filesystem::current_path(folder);
    string_store_init();
    file_handles_init();
  }
  void TearDown() override {
    std::error_code error;
    std::filesystem::current_path(folder.parent_path(), error);
    if (!error) std::filesystem::remove_all(folder, error);
  }

  // A permanent string holding a copy of the text.
  static RtString* text(std::string_view s) {
    return string_assign(string_new(0, false), string_from_literal(s.data(), static_cast<int32_t>(s.size())));
  }
  static void write_file(const std::string& name, std::string_view bytes) {
    std::ofstream(name, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  static std::string contents(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  static bool exists(const std::string& name) { return std::filesystem::exists(name); }
  // The error a statement left, cleared for the next one.
  static uint32_t take_error() { return pending_error.exchange(0); }
  static const FileHandle& handle_of(int32_t file_number) {
    return file_handles[static_cast<std::size_t>(file_number_entry(file_number))];
  }

  std::filesystem::path folder;
};
