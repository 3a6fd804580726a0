#pragma once

#include <QByteArray>

#include <sys/types.h>

#include <functional>
#include <vector>

// A user of the system, as a test takes it on for good in a child process: tests run as root,
// which no permission stops, so what another user may or may not do is only seen as that user.
struct TestUser {
    uid_t uid;
    gid_t gid;
    std::vector<gid_t> groups; // the supplementary groups
};

// Runs `body` in a forked child that first becomes `user` (setgroups, setresgid, setresuid) with
// the umask 022, and returns what body returned (0 to 255); -1 when the child could not become the
// user or ended another way. The child ends without running anything of the parent's on its way
// out, so body reports through its return value or the files it leaves, never through Qt Test.
int RunAsUser(const TestUser &user, const std::function<int()> &body);

// The same, for a body that hands back bytes: `answer` receives them. False, with nothing run, when
// the child could not become the user or failed to hand them all back.
bool RunAsUser(const TestUser &user, const std::function<QByteArray()> &body, QByteArray *answer);

// True when this process may take on other users at all.
bool CanSwitchUsers();
