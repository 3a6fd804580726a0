#!/usr/bin/env bash
# Installs what is missing, checks the layout of every C++ file, builds the tests plainly and under
# AddressSanitizer and UndefinedBehaviorSanitizer, and runs the whole suite in both trees.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

install_packages

status=0
echo "== format (.clang-format) =="
# Every C++ file as the project's .clang-format lays it out; a file that drifts fails the run.
(cd "$ROOT" && git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror) || status=1

build_tree "$ROOT/build-tests" -DLUMIVU_BUILD_BENCH=OFF
build_tree "$ROOT/build-sanitize" -DLUMIVU_SANITIZE=ON -DLUMIVU_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug

echo "== tests (plain build) =="
ctest --test-dir "$ROOT/build-tests" --output-on-failure --parallel "$(nproc)" || status=1
echo "== tests (AddressSanitizer + UndefinedBehaviorSanitizer) =="
ctest --test-dir "$ROOT/build-sanitize" --output-on-failure --parallel "$(nproc)" || status=1
exit $status
