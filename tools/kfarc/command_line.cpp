/*
 * Turns the arguments after the program name into an Invocation. The first argument picks a
 * command from a fixed table. Following arguments that start with "--" are taken as options until
 * a bare "--" or the first other argument. The rest become operands, whose count is checked
 * against the command's range. Each mismatch throws UsageError with a message for the user. Any
 * command accepts --help, which skips the operand count check. kUsage holds the text shown for
 * --help.
 */
#include "command_line.h"

#include <algorithm>
#include <charconv>
#include <map>

namespace kf::kfarc {
namespace {

// The per-command limits: the long options allowed and an inclusive operand range, where SIZE_MAX
// sets no upper bound.
struct CommandRule {
    std::vector<std::string> options;  // long options it takes
    std::size_t minOperands;
    std::size_t maxOperands;
};

const std::map<std::string, CommandRule>& Rules() {
    static const std::map<std::string, CommandRule> rules = {
        {"list", {{}, 1, 1}},
        {"extract", {{"--key", "--allow-rooted"}, 1, SIZE_MAX}},
        {"create", {{"--method", "--key"}, 2, SIZE_MAX}},
        {"cat", {{"--key"}, 2, 2}},
    };
    return rules;
}

std::int32_t ParseKey(const std::string& text) {
    std::int32_t key = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), key);
    // Rejects values outside int32 (result_out_of_range), trailing text such as "12x" and an empty
    // value (invalid_argument).
    if (ec != std::errc() || end != text.data() + text.size()) {
        throw UsageError("--key takes a whole number from -2147483648 to 2147483647, not \"" +
                         text + "\"");
    }
    return key;
}

std::string ParseMethod(const std::string& text) {
    for (const char* known : {"NON", "RLE", "LZH", "LH5"}) {
        if (text == known) return text;
    }
    throw UsageError("--method takes NON, RLE, LZH or LH5, not \"" + text + "\"");
}

// Takes the option at args[i] (and its value); returns the index of the next argument.
std::size_t TakeOption(const std::vector<std::string>& args, std::size_t i, const CommandRule& rule,
                       Invocation& inv) {
    std::string name = args[i];
    std::string value;
    bool hasValue = false;
    // Accepts both "--key=5" and "--key 5"; the split is at the first '=', so a value may itself
    // hold '='.
    if (auto eq = name.find('='); eq != std::string::npos) {
        value = name.substr(eq + 1);
        name.erase(eq);
        hasValue = true;
    }
    if (name == "--help") {
        inv.help = true;
        return i + 1;
    }
    if (std::find(rule.options.begin(), rule.options.end(), name) == rule.options.end()) {
        throw UsageError(inv.command + " has no option " + name);
    }
    if (name == "--allow-rooted") {
        if (hasValue) throw UsageError("--allow-rooted takes no value");
        inv.allowRooted = true;
        return i + 1;
    }
    if (!hasValue) {
        // A value-taking option given as the last argument has nothing to take.
        if (i + 1 >= args.size()) throw UsageError(name + " needs a value");
        value = args[++i];
    }
    if (name == "--key") inv.key = ParseKey(value);
    if (name == "--method") inv.method = ParseMethod(value);
    return i + 1;
}

}  // namespace

const char* const kUsage =
    "Usage: kfarc COMMAND [OPTION...] OPERAND...\n"
    "Lists, expands and makes Keyfarer archives.\n"
    "\n"
    "  kfarc list ARCHIVE\n"
    "  kfarc extract [--key N] [--allow-rooted] ARCHIVE [DIR] [NAME...]\n"
    "  kfarc create [--method NON|RLE|LZH|LH5] [--key N] ARCHIVE FILE...\n"
    "  kfarc cat [--key N] ARCHIVE NAME\n"
    "\n"
    "  --key N          the archive key (0, the default, means none)\n"
    "  --method M       how create codes each file (default LH5)\n"
    "  --allow-rooted   let extract write entries whose names lead outside DIR\n"
    "  --help           show this text\n"
    "\n"
    "extract writes into DIR (default: the current folder) every entry, or the NAMEs given.\n"
    "create puts empty files first: expanding stops at the last byte of the archive's total.\n"
    "Exit status: 0 on success, 1 on failure.\n";

Invocation ParseCommandLine(const std::vector<std::string>& args) {
    Invocation inv;
    if (args.empty()) throw UsageError("no command given");
    if (args[0] == "--help") {
        inv.help = true;
        return inv;
    }
    auto rule = Rules().find(args[0]);
    if (rule == Rules().end()) throw UsageError("unknown command \"" + args[0] + "\"");
    inv.command = args[0];
    std::size_t i = 1;
    // For "extract --key 7 a.kf out", "--key 7" is taken as an option and the loop stops at a.kf;
    // any later argument starting with "--" becomes an operand.
    while (i < args.size() && args[i].rfind("--", 0) == 0) {
        if (args[i] == "--") {
            ++i;
            break;
        }
        i = TakeOption(args, i, rule->second, inv);
    }
    inv.operands.assign(args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
    // With --help the operand counts don't matter, so "cat --help" succeeds with no operands.
    if (inv.help) return inv;
    if (inv.operands.size() < rule->second.minOperands) {
        throw UsageError(inv.command + ": missing operand");
    }
    if (inv.operands.size() > rule->second.maxOperands) {
        throw UsageError(inv.command + ": too many operands");
    }
    return inv;
}

}  // namespace kf::kfarc
