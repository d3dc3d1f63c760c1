#pragma once
// Mutation of config_structure's programs by whole instructions. Byte mutation of a program
// mostly breaks the instruction boundaries after the byte it changes, and reaches a large part
// count or a repetition of the right span only by chance; here an input is cut into its
// instructions, and one of them is inserted, erased, copied, swapped with its neighbour, given
// new operands or has its count scaled. Counts are drawn on a log scale, so that 1, 1,000 and
// 16,384 parts are about as likely as each other.
#include "config_structure_program.hpp"

#include <cstddef>
#include <cstdint>
#include <random>
#include <string_view>
#include <utility>
#include <vector>

namespace fuzz::config_structure {

// Where each instruction of a program begins; the last entry is the program's size. An
// instruction cut short by the end of the input ends there, as the writer reads it.
inline std::vector<std::size_t> instruction_starts(const std::uint8_t* data, std::size_t size) {
    std::vector<std::size_t> starts;
    std::size_t pos = 0;
    while (pos < size) {
        starts.push_back(pos);
        const unsigned instruction = data[pos] % 16;
        std::size_t length = 1 + kOperandBytes[instruction];
        if (instruction == 0 && pos + 1 < size) length += data[pos + 1];
        pos = std::min(size, pos + length);
    }
    starts.push_back(size);
    return starts;
}

class Mutator {
  public:
    explicit Mutator(unsigned seed) : random_(seed) {}

    // The mutated program, or an empty one when this mutator has nothing to offer (the caller
    // then mutates bytes).
    std::vector<std::uint8_t> mutate(const std::uint8_t* data, std::size_t size) {
        const std::vector<std::size_t> starts = instruction_starts(data, size);
        std::vector<std::vector<std::uint8_t>> program;
        for (std::size_t i = 0; i + 1 < starts.size(); ++i)
            program.emplace_back(data + starts[i], data + starts[i + 1]);

        switch (below(6)) {
        case 0:
            program.insert(program.begin() + below(program.size() + 1), instruction());
            break;
        case 1:
            if (program.empty()) return {};
            program.erase(program.begin() + below(program.size()));
            break;
        case 2:
            if (!copy_run(program)) return {};
            break;
        case 3:
            if (program.size() < 2) return {};
            {
                const std::size_t at = below(program.size() - 1);
                std::swap(program[at], program[at + 1]);
            }
            break;
        case 4:
            if (program.empty()) return {};
            {
                std::vector<std::uint8_t>& chosen = program[below(program.size())];
                chosen = instruction(chosen[0] % 16);
            }
            break;
        default: {
            std::vector<std::size_t> counted;
            for (std::size_t i = 0; i < program.size(); ++i)
                if (has_count(program[i])) counted.push_back(i);
            if (counted.empty()) return {};
            scale(program[counted[below(counted.size())]]);
            break;
        }
        }
        std::vector<std::uint8_t> result;
        for (const auto& step : program) result.insert(result.end(), step.begin(), step.end());
        return result;
    }

  private:
    std::size_t below(std::size_t bound) { return bound == 0 ? 0 : random_() % bound; }

    // 0 to 2^bits - 1, each power of two about as likely as the next.
    std::size_t log_scaled(unsigned bits) {
        const unsigned width = static_cast<unsigned>(below(bits + 1));
        return width == 0 ? 0 : (std::size_t{1} << (width - 1)) + below(std::size_t{1} << (width - 1));
    }

    // A run of one to four instructions, written again at another place (right after
    // itself as often as not, which nests or repeats it).
    bool copy_run(std::vector<std::vector<std::uint8_t>>& program) {
        if (program.empty()) return false;
        const std::size_t from = below(program.size());
        const std::size_t count = 1 + below(std::min<std::size_t>(4, program.size() - from));
        const std::vector<std::vector<std::uint8_t>> run(program.begin() + from, program.begin() + from + count);
        const std::size_t to = below(2) == 0 ? from + count : below(program.size() + 1);
        program.insert(program.begin() + to, run.begin(), run.end());
        return true;
    }

    static bool has_parts(const std::vector<std::uint8_t>& step) {
        const unsigned kind = step[0] % 16;
        return (kind == 4 || kind == 5 || kind == 6 || kind == 13) && step.size() == 3;
    }

    static bool has_count(const std::vector<std::uint8_t>& step) {
        return has_parts(step) || (step[0] % 16 == 12 && step.size() == 3);
    }

    // A part count or a number of copies multiplied by 2 to 16, or halved: what was found to
    // nest a little grows by steps that keep its shape.
    void scale(std::vector<std::uint8_t>& step) {
        const std::size_t factor = 2 + below(15);
        const bool halve = below(4) == 0;
        const auto scaled = [&](std::size_t value, std::size_t most) {
            return std::max<std::size_t>(1, halve ? value / 2 : std::min(most, value * factor));
        };
        if (has_parts(step)) {
            // 1 + (lo + 256 hi) % 16384 parts, as the writer reads them.
            const std::size_t less_one = scaled(1 + (step[1] + 256 * step[2]) % 16384, 16384) - 1;
            step[1] = static_cast<std::uint8_t>(less_one & 0xff);
            step[2] = static_cast<std::uint8_t>(less_one >> 8);
        } else {
            // 1 + n copies.
            step[2] = static_cast<std::uint8_t>(scaled(1 + step[2], 256) - 1);
        }
    }

    std::vector<std::uint8_t> instruction() { return instruction(static_cast<unsigned>(below(16))); }

    // One instruction of the kind given, with fresh operands.
    std::vector<std::uint8_t> instruction(unsigned kind) {
        std::vector<std::uint8_t> bytes{static_cast<std::uint8_t>(kind)};
        switch (kind) {
        case 0: {
            // A few of the bytes that decide TOML's structure.
            constexpr std::string_view kAlphabet = "[]{}.=,\"'#\n \\ak1";
            const std::size_t length = 1 + below(8);
            bytes.push_back(static_cast<std::uint8_t>(length));
            for (std::size_t i = 0; i < length; ++i)
                bytes.push_back(static_cast<std::uint8_t>(kAlphabet[below(kAlphabet.size())]));
            break;
        }
        case 4:
        case 5:
        case 6:
        case 13: {
            // The writer reads 1 + (lo + 256 hi) % 16384 parts.
            const std::size_t parts_less_one = log_scaled(14);
            bytes.push_back(static_cast<std::uint8_t>(parts_less_one & 0xff));
            bytes.push_back(static_cast<std::uint8_t>(parts_less_one >> 8));
            break;
        }
        case 12:
            // The span (1 to 8 instructions back) and the number of copies less one.
            bytes.push_back(static_cast<std::uint8_t>(below(8)));
            bytes.push_back(static_cast<std::uint8_t>(log_scaled(8)));
            break;
        default:
            for (std::size_t i = 0; i < kOperandBytes[kind]; ++i)
                bytes.push_back(static_cast<std::uint8_t>(below(256)));
            break;
        }
        return bytes;
    }

    std::minstd_rand random_;
};

}  // namespace fuzz::config_structure
