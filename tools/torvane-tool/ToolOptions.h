#pragma once
// The option line of one torvane-tool subcommand. The subcommand declares its options (flags,
// whole numbers within a range, decimal numbers, the tick rate, texts, choices among words,
// values of a kind of its own) with the variables they set; Parse reads the arguments into them
// and keeps every other argument as a name, in order. "--" ends the options: what follows is a
// name even when it starts with "-". An argument that starts with "--", or with "-" where the
// subcommand has options of one dash ("-o"), and is not declared, is a bad option.
//
// A wrong line leaves one problem, worded alike for every subcommand:
//   bad option '--x'
//   --ticks needs a number from 1 to 100000000              (the value is missing)
//   --ticks needs a number from 1 to 100000000, not 0       (the value is wrong)
// and Refuse prints it with the subcommand's usage on stderr and gives exit status 2.
//
// Main thread only; the variables handed to the declarations must outlive Parse. An option given
// twice keeps its last value (Texts collects every one).

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/Panel.h"
#include "tools/torvane-tool/Subcommands.h"

namespace torvane::tool {

class TToolOptions {
  public:
    // How Refuse shows the usage: on a line of its own after the problem, or after it on the
    // same line in parentheses (for subcommands that promise one line on stderr).
    enum class TUsageLine { Own, Same };

    // command: the subcommand's name ("play"); usage: its usage as --help lists it.
    TToolOptions(std::string command, std::string usage, TUsageLine usageLine = TUsageLine::Own);

    // --name alone sets target to value.
    TToolOptions& Flag(const std::string& name, bool& target, bool value = true);
    // A whole number from low to high.
    TToolOptions& Number(const std::string& name, int64_t low, int64_t high, int64_t& target);
    TToolOptions& Number(const std::string& name, int low, int high, int& target);
    // A decimal number more than `above` (none: any number) and at most `atMost`.
    TToolOptions& Decimal(const std::string& name, double& target,
                          double above = -std::numeric_limits<double>::infinity(),
                          double atMost = std::numeric_limits<double>::infinity());
    // --rate 50|55 (TTickRate::Parse).
    TToolOptions& Rate(TTickRate& target);
    TToolOptions& Rate(std::optional<TTickRate>& target);
    // Any text; `what` says what the value is in the problem of a missing one ("a file").
    TToolOptions& Text(const std::string& name, std::string& target,
                       const std::string& what = "a value");
    // Repeatable: every value is added.
    TToolOptions& Texts(const std::string& name, std::vector<std::string>& target,
                        const std::string& what = "a value");
    // One of the words, setting target to the value paired with it.
    template <class T>
    TToolOptions& Choice(const std::string& name, std::vector<std::pair<std::string, T>> words,
                         T& target) {
        std::string what;
        for (std::size_t i = 0; i < words.size(); ++i)
            what += (i == 0 ? "" : i + 1 == words.size() ? " or " : ", ") + words[i].first;
        return Value(name, what, [words = std::move(words), &target](const std::string& text) {
            for (const auto& [word, value] : words) {
                if (word != text) continue;
                target = value;
                return true;
            }
            return false;
        });
    }
    // A value of the subcommand's own kind: read takes the text and stores what it means, or
    // returns false when the text is not one; what: "a date YYYY-MM-DD".
    TToolOptions& Value(const std::string& name, const std::string& what,
                        std::function<bool(const std::string&)> read);

    // Options come first: the first name ends them (later arguments are names however they look).
    TToolOptions& OptionsFirst();

    // Reads the arguments; false with the problem kept when the line is wrong.
    bool Parse(const TArgs& args);
    const std::vector<std::string>& Names() const { return Names_; }
    const std::string& Problem() const { return Problem_; }

    // Prints "torvane-tool <command>: <problem>" (names escaped) and the usage, or the usage
    // alone for an empty problem, on stderr; returns the exit status 2.
    int Refuse(const std::string& problem) const;
    int Refuse() const { return Refuse(Problem_); }

  private:
    struct TOption {
        std::string Name;
        std::string What;                              // empty: a flag
        std::function<bool(const std::string&)> Read;  // the value's reader; a flag's setter
    };

    const TOption* Find(const std::string& name) const;
    bool IsOptionLike(const std::string& arg) const;
    bool Fail(std::string problem);

    std::string Command_;
    std::string Usage_;
    TUsageLine UsageLine_;
    std::vector<TOption> Options_;
    bool OptionsFirst_ = false;
    bool ShortOptions_ = false;  // an option of one dash is declared
    std::vector<std::string> Names_;
    std::string Problem_;
};

}  // namespace torvane::tool
