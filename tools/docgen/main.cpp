// Writes the man page, the three shell completions and the README's usage block into the
// directory named by the first argument; the second names the man page's hand-written sections.
// Run by the build; not installed.
#include "generated_text.hpp"

#include <cstdio>
#include <filesystem>
#include <fstream>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s OUTPUT_DIRECTORY MAN_SECTIONS_DIRECTORY\n", argv[0]);
        return 2;
    }
    namespace docgen = admin_cli::docgen;
    const std::filesystem::path out = argv[1];
    std::filesystem::create_directories(out);
    std::string man_page;
    try {
        man_page = docgen::man_page(argv[2]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    const std::pair<const char*, std::string> files[] = {
        {"admin-cli.1", std::move(man_page)},     {"admin-cli.bash", docgen::bash_completion()},
        {"_admin-cli", docgen::zsh_completion()}, {"admin-cli.fish", docgen::fish_completion()},
        {"usage.txt", docgen::usage_block()},
    };
    for (const auto& [name, text] : files) {
        std::ofstream file(out / name, std::ios::binary);
        file << text;
        if (!file.flush()) {
            std::fprintf(stderr, "cannot write %s\n", (out / name).c_str());
            return 1;
        }
    }
    return 0;
}
