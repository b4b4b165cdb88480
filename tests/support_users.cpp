/*
 * Looks up the tests' second account. Giving files to another user needs an effective uid of 0 and
 * an existing account; when either is missing, *why gets a reason that begins with "not run:" and
 * the caller's notRun text.
 */
#include "support_users.h"

#include <pwd.h>
#include <unistd.h>

namespace zolktest {

bool otherUser(OtherUser* out, std::string* why, const std::string& notRun) {
  if (geteuid() != 0) {
    *why = "not run: " + notRun + " (only root can give a link or a folder to another user)";
    return false;
  }
  const passwd* pw = getpwnam(kOtherUser);
  if (!pw) {
    *why = "not run: " + notRun + " (no account \"" + kOtherUser + "\": scripts/test.sh makes it)";
    return false;
  }
  out->uid = pw->pw_uid;
  out->gid = pw->pw_gid;
  return true;
}

}  // namespace zolktest
