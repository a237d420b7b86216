#!/bin/sh
# Stands in for a test whose tool is not installed (its message is the argument): skipped
# (exit status 77) on a developer's machine, failed under CI (CI set and not empty, "0" or
# "false"), the rule tests/browser/missing.mjs keeps for the node scripts.
case "${CI:-}" in
  '' | false | 0)
    echo "SKIPPED: $1"
    exit 77
    ;;
esac
echo "FAILED: $1; CI is set, so it is required"
exit 1
