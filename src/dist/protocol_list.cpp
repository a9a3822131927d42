// quarnel-protocol-list TEMPLATE OUTPUT: fills a template with the protocol
// table and quarnel-report's constants, so that the completion and the
// manual pages list exactly what the programs accept and how they end. Run
// at build time only; never installed. A placeholder it does not know is an
// error, so a misspelt one never reaches a page.
//   @PROTOCOL_NAMES@  the names, separated by blanks
//   @PROTOCOL_ITEMS@  one roff .TP item per protocol: what it reaches, the
//                     layout it reads, the package that brings its library
//   @VERSION@         the project's version
//   @OPTION_NAMES@    quarnel-report's options, as its --help lists them;
//   @VALUE_OPTIONS@   those that take a value, separated by " | "
//   @EXIT_…@          quarnel-report's exit statuses (cli/ExitStatus.h)
//   @…_RANGE@         the ranges of its options, "1 to 99" (cli/ReportOptions.h)
//   @…_DEFAULT@       their defaults

#include <cstdio>
#include <fstream>
#include <iostream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/ExitStatus.h"
#include "cli/ReportOptions.h"
#include "gamedb/Protocols.h"
#include "scan/FamilyLayout.h"

namespace {

using quarnel::gamedb::ClientLibrary;
using quarnel::gamedb::protocols;

// A hyphen in a name is one the user types: roff must not make it a dash,
// nor break the name at the end of a line.
std::string roffName(std::string_view name)
{
    std::string text = "\\%";
    for (const char c : name) {
        if (c == '-')
            text += '\\';
        text += c;
    }
    return text;
}

// The Debian packages that bring the library, for the manual pages.
std::string packagesOf(ClientLibrary library)
{
    const quarnel::gamedb::ClientLibraryInfo& info = quarnel::gamedb::clientLibraryInfo(library);
    std::string packages = roffName(info.package);
    if (!info.enginePackage.empty())
        packages += " and " + roffName(info.enginePackage);
    return packages;
}

std::string roffItems()
{
    std::string text;
    for (const auto& protocol : protocols) {
        text += ".TP\n.B " + roffName(protocol.name) + "\n";
        text += std::string(protocol.reaches) + "; reads the " +
                std::string(quarnel::layoutOf(protocol.family).name) +
                "; needs " + packagesOf(protocol.library) + ".\n";
    }
    // A template line ends after the placeholder.
    if (!text.empty())
        text.pop_back();
    return text;
}

// quarnel-report's options as its --help lists them ("  --name X  …" or
// "  -h, --help  …"): all of them, or those that take a value, separated by
// `separator`. The completion reads them here, so it cannot miss one.
std::string optionNames(bool valuesOnly, std::string_view separator)
{
    static const std::regex entry("^  (?:-[a-z], )?(--[a-z-]+)( [A-Z]+)?  ");
    std::istringstream help(quarnel::helpText());
    std::string line;
    std::string names;
    while (std::getline(help, line)) {
        std::smatch match;
        if (!std::regex_search(line, match, entry) || (valuesOnly && !match[2].matched))
            continue;
        if (!names.empty())
            names += separator;
        names += match[1].str();
    }
    return names;
}

void replaceAll(std::string& text, std::string_view placeholder, const std::string& value)
{
    for (auto at = text.find(placeholder); at != std::string::npos;
         at = text.find(placeholder, at + value.size()))
        text.replace(at, placeholder.size(), value);
}

// What each placeholder stands for.
std::vector<std::pair<std::string_view, std::string>> placeholders()
{
    using namespace quarnel;
    const auto status = [](ExitStatus value) { return std::to_string(value); };
    return {
        {"@PROTOCOL_NAMES@", gamedb::protocolList(" ")},
        {"@PROTOCOL_ITEMS@", roffItems()},
        {"@VERSION@", QUARNEL_VERSION},
        {"@OPTION_NAMES@", optionNames(false, " ")},
        {"@VALUE_OPTIONS@", optionNames(true, " | ")},
        {"@EXIT_SUCCESS@", status(exitSuccess)},
        {"@EXIT_FAILURE@", status(exitFailure)},
        {"@EXIT_BAD_USAGE@", status(exitBadUsage)},
        {"@EXIT_DEAD_SENSOR@", status(exitDeadSensor)},
        {"@EXIT_WEAK_SENSOR@", status(exitWeakSensor)},
        {"@EXIT_NOTHING_READ@", status(exitNothingRead)},
        {"@EXIT_HANG_UP@", status(exitHangUp)},
        {"@EXIT_INTERRUPTED@", status(exitInterrupted)},
        {"@EXIT_TERMINATED@", status(exitTerminated)},
        {"@THRESHOLD_RANGE@", thresholdRange.text()},
        {"@DEAD_AFTER_RANGE@", deadAfterRange.text()},
        {"@WEAK_BELOW_RANGE@", weakBelowRange.text()},
        {"@THRESHOLD_DEFAULT@", std::to_string(defaultThreshold)},
        {"@DEAD_AFTER_DEFAULT@", std::to_string(defaultDeadAfter)},
        {"@WEAK_BELOW_DEFAULT@", std::to_string(defaultWeakBelow)},
    };
}

// The first "@NAME@" left in `text` (capitals and '_' between two '@'), or
// nothing.
std::optional<std::string> leftPlaceholder(const std::string& text)
{
    static const std::regex placeholder("@[A-Z_]+@");
    std::smatch match;
    if (!std::regex_search(text, match, placeholder))
        return std::nullopt;
    return match.str();
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: quarnel-protocol-list TEMPLATE OUTPUT\n";
        return 2;
    }
    std::ifstream in(argv[1]);
    std::stringstream buffer;
    if (!in || !(buffer << in.rdbuf())) {
        std::cerr << "quarnel-protocol-list: cannot read " << argv[1] << "\n";
        return 1;
    }
    std::string text = buffer.str();
    for (const auto& [placeholder, value] : placeholders())
        replaceAll(text, placeholder, value);
    if (const std::optional<std::string> unknown = leftPlaceholder(text)) {
        std::cerr << "quarnel-protocol-list: " << argv[1] << ": unknown placeholder " << *unknown
                  << "\n";
        return 1;
    }
    std::ofstream out(argv[2]);
    out << text;
    out.close();
    if (!out) {
        std::cerr << "quarnel-protocol-list: cannot write " << argv[2] << "\n";
        return 1;
    }
    return 0;
}
