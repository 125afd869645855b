#!/bin/sh
# Runs a test program against the suite's cluster whose server answers in Japanese
# (scripts/test.sh), in place of the first cluster.
set -e
export KOVO_TEST_DSN="$KOVO_TEST_JA_DSN" KOVO_TEST_PORT="$KOVO_TEST_JA_PORT" KOVO_TEST_SERVER_LOG="$KOVO_TEST_JA_SERVER_LOG"
exec "$@"
