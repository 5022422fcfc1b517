/*
 * Implements the option line declared in ToolOptions.h. Each declaration appends a TOption whose
 * Read closure writes into the caller's variable. Parse walks the arguments once, matches each
 * option-like argument by exact name, hands the following argument to Read when the option has a
 * What text, and keeps the rest as names. The first failure is recorded through Fail and ends the
 * walk; Refuse prints it. Declarations must precede Parse, and since Find takes the first match, a
 * name declared twice uses its first declaration.
 */
#include "tools/torvane-tool/ToolOptions.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "tools/torvane-tool/EscapeName.h"

namespace torvane::tool {
namespace {

std::string DecimalText(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// Infinite bounds are left out of the wording: above 0 with atMost infinite gives "a number more
// than 0", above infinite-negative with atMost 10 gives "a number at most 10", and both infinite
// give just "a number".
std::string DecimalWhat(double above, double atMost) {
    std::string what = "a number";
    if (std::isfinite(above)) what += " more than " + DecimalText(above);
    if (std::isfinite(atMost))
        what += (std::isfinite(above) ? ", at most " : " at most ") + DecimalText(atMost);
    return what;
}

std::string NumberWhat(int64_t low, int64_t high) {
    return "a number from " + std::to_string(low) + " to " + std::to_string(high);
}

// Where the number's digits start: after one leading '+' (as strtol takes it), unless a sign
// follows it.
const char* NumberStart(const std::string& text) {
    // std::from_chars accepts no '+', so one is skipped here: "+5" is read from '5'. "+-5", "++5"
    // and a lone "+" keep the '+' and then fail in from_chars.
    const bool plus = text.size() > 1 && text[0] == '+' && text[1] != '-' && text[1] != '+';
    return text.data() + (plus ? 1 : 0);
}

// Decimal digits with an optional sign, from low to high.
bool ReadWhole(const std::string& text, int64_t low, int64_t high, int64_t& target) {
    int64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(NumberStart(text), end, value);
    // A value beyond int64_t makes from_chars report result_out_of_range, so it is refused like
    // any other bad text. Trailing characters ("5x") leave ptr short of end. On failure target is
    // left untouched.
    if (text.empty() || ec != std::errc() || ptr != end || value < low || value > high)
        return false;
    target = value;
    return true;
}

}  // namespace

TToolOptions::TToolOptions(std::string command, std::string usage, TUsageLine usageLine)
    : Command_(std::move(command)), Usage_(std::move(usage)), UsageLine_(usageLine) {}

TToolOptions& TToolOptions::Flag(const std::string& name, bool& target, bool value) {
    Options_.push_back({name, {}, [&target, value](const std::string&) {
                            target = value;
                            return true;
                        }});
    // A name without "--", such as "-o", switches on ShortOptions_. From then on, any argument of
    // one dash and more than one character counts as an option.
    ShortOptions_ |= !name.starts_with("--");
    return *this;
}

TToolOptions& TToolOptions::Number(const std::string& name, int64_t low, int64_t high,
                                   int64_t& target) {
    return Value(name, NumberWhat(low, high), [low, high, &target](const std::string& text) {
        return ReadWhole(text, low, high, target);
    });
}

// The range is checked in int64_t before the cast, and low and high are ints, so the narrowing
// cannot change the value.
TToolOptions& TToolOptions::Number(const std::string& name, int low, int high, int& target) {
    return Value(name, NumberWhat(low, high), [low, high, &target](const std::string& text) {
        int64_t value = 0;
        if (!ReadWhole(text, low, high, value)) return false;
        target = static_cast<int>(value);
        return true;
    });
}

TToolOptions& TToolOptions::Decimal(const std::string& name, double& target, double above,
                                    double atMost) {
    return Value(name, DecimalWhat(above, atMost),
                 [above, atMost, &target](const std::string& text) {
                     double value = 0;
                     const char* end = text.data() + text.size();
                     const auto [ptr, ec] = std::from_chars(NumberStart(text), end, value);
                     // NaN compares false and is refused with the rest.
                     if (text.empty() || ec != std::errc() || ptr != end ||
                         !(value > above && value <= atMost))
                         return false;
                     target = value;
                     return true;
                 });
}

TToolOptions& TToolOptions::Rate(TTickRate& target) {
    return Value("--rate", "50 or 55", [&target](const std::string& text) {
        const std::optional<TTickRate> rate = TTickRate::Parse(text);
        if (rate) target = *rate;
        return rate.has_value();
    });
}

TToolOptions& TToolOptions::Rate(std::optional<TTickRate>& target) {
    return Value("--rate", "50 or 55", [&target](const std::string& text) {
        const std::optional<TTickRate> rate = TTickRate::Parse(text);
        if (rate) target = rate;
        return rate.has_value();
    });
}

TToolOptions& TToolOptions::Text(const std::string& name, std::string& target,
                                 const std::string& what) {
    return Value(name, what, [&target](const std::string& text) {
        target = text;
        return true;
    });
}

TToolOptions& TToolOptions::Texts(const std::string& name, std::vector<std::string>& target,
                                  const std::string& what) {
    return Value(name, what, [&target](const std::string& text) {
        target.push_back(text);
        return true;
    });
}

TToolOptions& TToolOptions::Value(const std::string& name, const std::string& what,
                                  std::function<bool(const std::string&)> read) {
    Options_.push_back({name, what, std::move(read)});
    ShortOptions_ |= !name.starts_with("--");
    return *this;
}

TToolOptions& TToolOptions::OptionsFirst() {
    OptionsFirst_ = true;
    return *this;
}

const TToolOptions::TOption* TToolOptions::Find(const std::string& name) const {
    for (const TOption& option : Options_)
        if (option.Name == name) return &option;
    return nullptr;
}

bool TToolOptions::IsOptionLike(const std::string& arg) const {
    // A lone "-" is never option-like, so it stays a name. Without short options, "-5" is a name
    // too.
    return arg.starts_with("--") || (ShortOptions_ && arg.size() > 1 && arg.starts_with("-"));
}

bool TToolOptions::Fail(std::string problem) {
    Problem_ = std::move(problem);
    return false;
}

// Names and problem are cleared first, so a second Parse starts fresh. The declared variables,
// however, keep whatever earlier runs stored.
bool TToolOptions::Parse(const TArgs& args) {
    Names_.clear();
    Problem_.clear();
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (optionsEnded || !IsOptionLike(arg)) {
            Names_.push_back(arg);
            // With OptionsFirst, the first name ends the options, so every later argument is kept
            // as a name.
            optionsEnded |= OptionsFirst_;
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        const TOption* option = Find(arg);
        if (!option) return Fail("bad option '" + arg + "'");
        if (option->What.empty()) {
            // A flag's setter always returns true, so its result is not checked.
            option->Read(arg);
            continue;
        }
        // The next argument is taken as the value whatever it looks like. In "--count --pixels",
        // "--pixels" becomes the value of --count and is refused as "not --pixels".
        if (i + 1 >= args.size()) return Fail(arg + " needs " + option->What);
        const std::string& value = args[++i];
        if (!option->Read(value)) return Fail(arg + " needs " + option->What + ", not " + value);
    }
    return true;
}

// Both branches escape the problem, since it can carry an argument the user typed. The usage line
// is printed as it stands.
int TToolOptions::Refuse(const std::string& problem) const {
    const std::string usage = "usage: torvane-tool " + Usage_;
    if (problem.empty()) {
        std::fprintf(stderr, "%s\n", usage.c_str());
    } else if (UsageLine_ == TUsageLine::Same) {
        std::fprintf(stderr, "torvane-tool %s: %s (%s)\n", Command_.c_str(),
                     EscapeName(problem).c_str(), usage.c_str());
    } else {
        std::fprintf(stderr, "torvane-tool %s: %s\n%s\n", Command_.c_str(),
                     EscapeName(problem).c_str(), usage.c_str());
    }
    return 2;
}

}  // namespace torvane::tool
