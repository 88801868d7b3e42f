// kfarc: lists, expands and makes Keyfarer archives from the command line.
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "command_line.h"
#include "commands.h"

int main(int argc, char** argv) {
    using namespace kf::kfarc;
    try {
        // argv[0] is dropped, so the parser sees the command first.
        Invocation inv = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
        if (inv.help) {
            std::cout << kUsage;
            return 0;
        }
        if (inv.command == "list") return RunList(inv);
        if (inv.command == "extract") return RunExtract(inv);
        if (inv.command == "create") return RunCreate(inv);
        // Any other command that reaches here is cat, since the parser accepts only the four names
        // in its table.
        return RunCat(inv);
    } catch (const UsageError& e) {
        std::cerr << "kfarc: " << e.what() << "\nTry 'kfarc --help'.\n";
    } catch (const std::bad_alloc&) {
        std::cerr << "kfarc: out of memory\n";
    } catch (const std::exception& e) {
        std::cerr << "kfarc: " << e.what() << "\n";
    } catch (...) {
        std::cerr << "kfarc: unexpected failure\n";
    }
    // Every caught failure ends here with status 1; only usage errors add the hint to --help.
    return 1;
}
