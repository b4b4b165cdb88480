#!/usr/bin/env python3
"""No product code folds case, classifies characters or words a system error through the C library's locale.

GTK sets LC_ALL from the environment for the whole process at its first dialog: from then on
the C library's case and class functions follow the user's locale (under tr_TR tolower('I') is
not 'i', so "/EXIT" is no longer "exit"). Case and classes are ASCII's, through util/text.h
(__strCaseCmp, __strCaseCmpN, __chrLower, __chrIsSpace, ...). The system's reason for an error is taken
in the C locale's English through plat/core/syserror.h (plat::sysErrorText): strerror and its kin answer in
the user's language and its encoding, which the status line's code page and the log's UTF-8 misread.

Walks the product's sources under ROOT (not tests, scripts, docs, builds or hidden folders), with
comments and literals blanked, and prints each use of a locale-dependent case or class function
(tolower, isspace, strcasecmp, towlower, strcoll and their kin, a regex's icase, a facet of
std::ctype), each reason for an error in the user's language (strerror, strerror_r, perror, strsignal,
gai_strerror) and each include of their headers; exits 1 when there is one.
"""
import re
import sys

from product_sources import strip, walk

SKIP = {"tests", "scripts", "docs"}
CLASSES = r"is(?:alnum|alpha|blank|cntrl|digit|graph|lower|print|punct|space|upper|xdigit)"
NAMES = (r"(?:" + CLASSES + r"|to(?:lower|upper)|isw\w+|tow(?:lower|upper|ctrans)|wctype|wctrans"
         r"|str(?:n)?casecmp|strcasestr|wcs(?:n)?casecmp|(?:str|wcs)(?:coll|xfrm))(?:_l)?")
# strerror_l is not among them: with a locale object of "C" it is how the one helper words a reason.
REASONS = r"(?:strerror(?:_r)?|perror|strsignal|psignal|gai_strerror)"
# A name used in code (called, or handed on as a function): not a member, not part of a longer name.
CALL = re.compile(r"(?<![\w.>])(?:" + NAMES + "|" + REASONS + r")\b")
OTHER = re.compile(r"\bicase\b|\bREG_ICASE\b|\bFNM_CASEFOLD\b|\bstd::ctype\b|\buse_facet\b"
                   r"|#\s*include\s*<(?:cctype|ctype\.h|cwctype|wctype\.h|strings\.h)>")


def main(root, files=None):
    found = 0
    chosen = [(f, f) for f in files] if files else walk(root, SKIP)
    for rel, full in chosen:
        with open(full, encoding="utf-8", errors="replace") as f:
            code, _ = strip(f.read())
        for number, line in enumerate(code.split("\n"), 1):
            for m in list(CALL.finditer(line)) + list(OTHER.finditer(line)):
                print(f"{rel}:{number}: {m.group(0)}")
                found += 1
    if found:
        print(f"{found} use(s) of the C library's locale for case, classes or reasons: use util/text.h's ASCII "
              "helpers and plat::sysErrorText")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
