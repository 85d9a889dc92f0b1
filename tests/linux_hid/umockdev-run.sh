#!/bin/sh
# Runs a test program under umockdev's preload. The preload comes before a sanitizer's runtime in
# the library list, which ASan refuses by default although both work together; ThreadSanitizer
# gets the suppressions for races inside uninstrumented libraries.
here=$(dirname "$0")
ASAN_OPTIONS="verify_asan_link_order=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
TSAN_OPTIONS="suppressions=$here/tsan.supp${TSAN_OPTIONS:+ $TSAN_OPTIONS}"
export ASAN_OPTIONS TSAN_OPTIONS
exec umockdev-wrapper "$@"
