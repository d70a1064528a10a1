#!/usr/bin/env bash
# Lints the R code of the package, its tests and its vignette with lintr and
# the settings of .lintr: lines of at most 100 columns, braces, spacing,
# assignment with <-. Not checked: the names (R's own na.action, S3 methods),
# global functions and variables (R CMD check has them), and complexity.
# Fails, printing them, on any lint.
set -euo pipefail
cd "$(dirname "$0")/.."
Rscript -e 'if (!requireNamespace("lintr", quietly = TRUE)) quit(status = 2)' ||
  { echo "lint.sh: the R package lintr (r-cran-lintr) is not installed" >&2; exit 1; }

Rscript -e '
lints <- lintr::lint_package()
if (length(lints) > 0L) {
  print(lints)
  files <- unique(vapply(lints, function(l) l$filename, ""))
  cat("lint.sh: lints in", paste(files, collapse = ", "), "\n", file = stderr())
  quit(status = 1)
}
cat("lint.sh: every R file is clean\n")'
