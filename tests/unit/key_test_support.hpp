#pragma once
// Helpers for the key and signing tests: fixture files, scratch directories, openssl commands.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace admin_cli::testing {

namespace fs = std::filesystem;

inline fs::path fixture(const std::string& name) {
    return fs::path(__FILE__).parent_path() / "fixtures" / name;
}

inline std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

inline void write_file(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// A fresh directory, removed with everything in it at the end of the test.
class ScratchDir {
  public:
    ScratchDir() {
        std::string name = (fs::temp_directory_path() / "admin-cli-test-XXXXXX").string();
        if (::mkdtemp(name.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = name;
    }
    ~ScratchDir() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const fs::path& path() const { return path_; }
    fs::path operator/(const std::string& name) const { return path_ / name; }
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(path_)) names.push_back(entry.path().filename());
        return names;
    }

  private:
    fs::path path_;
};

// Runs a shell command and returns its standard output; fails the test on a non-zero status.
inline std::string run(const std::string& command) {
    std::unique_ptr<FILE, int (*)(FILE*)> pipe{::popen(command.c_str(), "r"), ::pclose};
    if (!pipe) throw std::runtime_error("popen failed");
    std::string out;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe.get())) out.append(buffer, n);
    const int status = ::pclose(pipe.release());
    EXPECT_EQ(status, 0) << command;
    return out;
}

inline std::vector<std::uint8_t> bytes_of(const std::string& text) {
    return {text.begin(), text.end()};
}

// The uncompressed public point of a key file, as openssl itself derives it.
inline std::vector<std::uint8_t> openssl_public_point(const fs::path& key_file) {
    const std::string der =
        run("openssl pkey -in '" + key_file.string() + "' -pubout -ec_conv_form uncompressed -outform DER 2>/dev/null");
    return bytes_of(der.size() >= 65 ? der.substr(der.size() - 65) : der);
}

}  // namespace admin_cli::testing
