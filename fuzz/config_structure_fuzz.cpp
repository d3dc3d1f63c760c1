// Configuration files written by a small program from TOML's structure (see
// config_structure_program.hpp), mutated mostly by whole instructions, then the whole loader as
// in config_file.
#include "config/load.hpp"
#include "config_structure_mutator.hpp"
#include "config_structure_program.hpp"
#include "core/error.hpp"
#include "scratch_file.hpp"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t max_size);

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static std::string text;
    fuzz::config_structure::Program{data, size, text}.run();
    const std::string& path =
        fuzz::ScratchFile::instance().write(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    try {
        admin_cli::load_configuration(path, "/nonexistent/admin-cli-fuzz");
    } catch (const admin_cli::CoreError&) {}
    return 0;
}

// Three mutations in four by instructions; the fourth is libFuzzer's own on bytes (with the
// dictionary), which still reaches what a whole instruction cannot: raw text, a cut operand.
extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size, std::size_t max_size,
                                               unsigned int seed) {
    if (seed % 4 != 0) {
        const std::vector<std::uint8_t> mutated = fuzz::config_structure::Mutator{seed / 4}.mutate(data, size);
        if (!mutated.empty() && mutated.size() <= max_size) {
            std::memcpy(data, mutated.data(), mutated.size());
            return mutated.size();
        }
    }
    return LLVMFuzzerMutate(data, size, max_size);
}
