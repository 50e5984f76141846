#!/usr/bin/env bash
# Builds every configuration and runs every suite; stops at the first failure.
set -euo pipefail
cd "$(dirname "$0")/.."
for check in scripts/checks/*.sh; do
  echo "==> ${check#scripts/checks/}"
  bash "$check"
done
echo "all checks passed"
