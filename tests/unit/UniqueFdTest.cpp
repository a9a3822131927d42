#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <stdexcept>
#include <vector>

#include "base/UniqueFd.h"

namespace quarnel {
namespace {

bool isOpen(int fd)
{
    return fcntl(fd, F_GETFD) != -1;
}

std::vector<UniqueFd> held(UniqueFd first, UniqueFd second = UniqueFd())
{
    std::vector<UniqueFd> owners;
    owners.push_back(std::move(first));
    owners.push_back(std::move(second));
    return owners;
}

struct OwnerCase {
    const char* name;
    // Does something with the owners of two descriptors, a and b; returns
    // the owners it keeps.
    std::function<std::vector<UniqueFd>(UniqueFd a, UniqueFd b)> act;
    // Whether a and b are still open while the kept owners live.
    bool aOpen;
    bool bOpen;
};

// Each descriptor is closed exactly when its last owner goes, never twice,
// and never while an owner still holds it.
TEST(UniqueFd, ClosesWhenItsLastOwnerGoes)
{
    const OwnerCase cases[] = {
        {"an owner that ends", [](UniqueFd, UniqueFd b) { return held(std::move(b)); }, false,
         true},
        {"an error thrown past the owner",
         [](UniqueFd a, UniqueFd b) {
             try {
                 const UniqueFd owner(std::move(a));
                 throw std::runtime_error("fails after the open");
             } catch (const std::runtime_error&) {
             }
             return held(std::move(b));
         },
         false, true},
        {"handed on twice",
         [](UniqueFd a, UniqueFd b) {
             UniqueFd first(std::move(a));
             UniqueFd second(std::move(first));
             return held(std::move(second), std::move(b));
         },
         true, true},
        {"moved onto an owner of another",
         [](UniqueFd a, UniqueFd b) {
             b = std::move(a);
             return held(std::move(b));
         },
         true, false},
        {"reset to another",
         [](UniqueFd a, UniqueFd b) {
             a.reset(b.release());
             return held(std::move(a));
         },
         false, true},
        {"released", [](UniqueFd a, UniqueFd b) { return held(UniqueFd(a.release()), std::move(b)); },
         true, true},
    };
    for (const OwnerCase& c : cases) {
        int ends[2];
        ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
        {
            const std::vector<UniqueFd> kept = c.act(UniqueFd(ends[0]), UniqueFd(ends[1]));
            EXPECT_EQ(isOpen(ends[0]), c.aOpen) << c.name << ": a";
            EXPECT_EQ(isOpen(ends[1]), c.bOpen) << c.name << ": b";
        }
        EXPECT_FALSE(isOpen(ends[0])) << c.name << ": a after the kept owners went";
        EXPECT_FALSE(isOpen(ends[1])) << c.name << ": b after the kept owners went";
    }
}

}  // namespace
}  // namespace quarnel
