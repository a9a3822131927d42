/*
 * Checks the exact characters a status line writes, with a temporary file in the terminal's place:
 * progress texts overwrite one another from a carriage return, messages end in a newline, and
 * without a terminal only the messages come out.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "cli/StatusLine.h"

namespace quarnel {
namespace {

// Everything written to a temporary file, as a terminal would receive it.
class Written {
public:
    Written() : file_(std::tmpfile(), &std::fclose) {}
    std::FILE* stream() { return file_.get(); }
    std::string text()
    {
        std::fflush(file_.get());
        std::string all;
        std::rewind(file_.get());
        // An int, as EOF must stay distinct from every byte that can be read.
        for (int c; (c = std::fgetc(file_.get())) != EOF;)
            all += static_cast<char>(c);
        return all;
    }

private:
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file_;
};

TEST(StatusLine, OverwritesItselfAndIsErasedBeforeEveryMessage)
{
    Written out;
    StatusLine status(out.stream(), true);
    status.show("Pack 9 of 60");
    status.show("Pack 10 of 60");
    status.show("Pack 1 of 60");  // blanks over the longer text's last character
    // The line still covers 13 columns, as the last text of 12 characters was padded with one
    // blank: 13 blanks clear it before the message. The text shown after that is erased with 12
    // again.
    status.print("quarnel-report: stopping");
    status.erase();  // nothing shown: nothing written
    status.show("Pack 2 of 60");
    status.erase();
    EXPECT_EQ(out.text(),
              "\rPack 9 of 60"
              "\rPack 10 of 60"
              "\rPack 1 of 60 "
              "\r             \rquarnel-report: stopping\n"
              "\rPack 2 of 60"
              "\r            \r");
}

TEST(StatusLine, WritesOnlyMessagesWhenNotATerminal)
{
    Written out;
    StatusLine status(out.stream(), false);
    status.show("Pack 1 of 60");
    status.print("quarnel-report: the run failed");
    status.erase();
    EXPECT_EQ(out.text(), "quarnel-report: the run failed\n");
}

}  // namespace
}  // namespace quarnel
