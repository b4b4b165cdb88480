// The second account of the tests: the set-up (scripts/test.sh, as root) makes the system user
// "zolkother" when it is missing. Tests that plant links and folders of another user give them
// to it, which only root may do; elsewhere such a test is skipped and says what was not run.
#pragma once

#include <sys/types.h>

#include <string>

namespace zolktest {

constexpr const char* kOtherUser = "zolkother";

struct OtherUser {
  uid_t uid = 0;
  gid_t gid = 0;
};

// The account, when this process may give files to it (root, and the account is there); else
// false with the reason, which names what the caller cannot run.
bool otherUser(OtherUser* out, std::string* why, const std::string& notRun);

}  // namespace zolktest
