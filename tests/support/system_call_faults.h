#pragma once

#include "core/files/system_calls.h"

#include <QString>

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

// Faults and events at the file layer's system calls, each named as the layer names it ("openat",
// "write", "linkat", "renameat2"...); "openat:unnamed" is the opening of a file that has no name
// yet, "linkat:proc" the naming of such a file through /proc and "linkat:descriptor" its naming
// through its descriptor, "renameat2:exchange" and "renameat2:noreplace" the renames with those
// flags, "fsetxattr:<attribute>" the setting of that one attribute. "fstat", the look at an open
// file, can fail too.

// While it lives, every call of a name it lists fails with its error (or only the nth call of
// that name, counted from 1, when nth is given).
class FailingCalls
{
public:
    struct Rule {
        std::string call;
        int error;
        int nth = 0;
    };
    explicit FailingCalls(std::initializer_list<Rule> rules)
        : FailingCalls(std::vector<Rule>(rules))
    {
    }
    explicit FailingCalls(const std::vector<Rule> &rules);
    ~FailingCalls();
    FailingCalls(const FailingCalls &) = delete;
    FailingCalls &operator=(const FailingCalls &) = delete;
};

// While it lives, runs `action` right before the nth call (counted from 1) of the name given, or
// of any name when it is empty; before every one of them when nth is 0.
class BeforeCall
{
public:
    BeforeCall(std::string call, int nth, std::function<void()> action);
    ~BeforeCall();
    BeforeCall(const BeforeCall &) = delete;
    BeforeCall &operator=(const BeforeCall &) = delete;
};

// Runs `operation` in a child process that ends at once, as a kill would, right before the nth
// call of the file layer (counted from 1). Returns the name of that call, or an empty text when the
// operation made fewer calls and finished.
std::string RunKilledBeforeCall(int nth, const std::function<void()> &operation);

// The number, counted from 1, of the first call of the file layer that `run` makes for which
// `matches` answers true; 0 when there is none. Found in a run of its own, for a kill right before
// that call in another (RunKilledBeforeCall).
int FirstCallWhere(
    const std::function<void()> &run,
    const std::function<bool(const lumivu::system_calls_testing::ObservedCall &)> &matches);

// While it lives, every look at a file's attributes is answered as a network or FUSE file system
// may answer it, from a cache: as the file was the first time it was looked at, or last written
// through the file operations themselves. Another program's change, an edit or a touch, is never
// seen, also from one run to the next; nor is a name given or taken away, even through the file
// operations, in the file's count of names. Only statx with AT_STATX_FORCE_SYNC asks the file.
class StaleAttributes
{
public:
    StaleAttributes();
    ~StaleAttributes();
    StaleAttributes(const StaleAttributes &) = delete;
    StaleAttributes &operator=(const StaleAttributes &) = delete;
};
