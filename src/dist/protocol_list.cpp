// quarnel-protocol-list TEMPLATE OUTPUT: fills a template with the protocol
// table, so that the completion and the manual pages list exactly what the
// programs accept. Run at build time only; never installed.
//   @PROTOCOL_NAMES@  the names, separated by blanks
//   @PROTOCOL_ITEMS@  one roff .TP item per protocol: what it reaches, the
//                     layout it reads, the package that brings its library
//   @VERSION@         the project's version

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>

#include "gamedb/ClientLibraries.h"
#include "gamedb/Protocols.h"

namespace {

using quarnel::gamedb::ClientLibrary;
using quarnel::gamedb::Family;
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
    std::string packages = roffName(quarnel::gamedb::clientLibraryFile(library).package);
    // The engine is a plugin beside the client library.
    if (library == ClientLibrary::firebirdEmbedded)
        packages += " and " + roffName("firebird3.0-server-core");
    return packages;
}

std::string roffItems()
{
    std::string text;
    for (const auto& protocol : protocols) {
        text += ".TP\n.B " + roffName(protocol.name) + "\n";
        text += std::string(protocol.reaches) + "; reads the " +
                (protocol.family == Family::eventLog ? "event log" : "hit table") +
                "; needs " + packagesOf(protocol.library) + ".\n";
    }
    // A template line ends after the placeholder.
    if (!text.empty())
        text.pop_back();
    return text;
}

void replaceAll(std::string& text, std::string_view placeholder, const std::string& value)
{
    for (auto at = text.find(placeholder); at != std::string::npos;
         at = text.find(placeholder, at + value.size()))
        text.replace(at, placeholder.size(), value);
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
    replaceAll(text, "@PROTOCOL_NAMES@", quarnel::gamedb::protocolList(" "));
    replaceAll(text, "@PROTOCOL_ITEMS@", roffItems());
    replaceAll(text, "@VERSION@", QUARNEL_VERSION);
    std::ofstream out(argv[2]);
    out << text;
    out.close();
    if (!out) {
        std::cerr << "quarnel-protocol-list: cannot write " << argv[2] << "\n";
        return 1;
    }
    return 0;
}
