#!/usr/bin/env bash
# Installs what is missing, builds the tests plainly and under AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs the whole suite in both trees.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

install_packages
build_tree "$ROOT/build-tests" -DLUMIVU_BUILD_BENCH=OFF
build_tree "$ROOT/build-sanitize" -DLUMIVU_SANITIZE=ON -DLUMIVU_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug

status=0
echo "== tests (plain build) =="
ctest --test-dir "$ROOT/build-tests" --output-on-failure --parallel "$(nproc)" || status=1
echo "== tests (AddressSanitizer + UndefinedBehaviorSanitizer) =="
ctest --test-dir "$ROOT/build-sanitize" --output-on-failure --parallel "$(nproc)" || status=1
exit $status
