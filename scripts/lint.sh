#!/usr/bin/env bash
# Lints the R code of the package, its tests and its vignette with lintr and
# the settings of .lintr: lines of at most 100 columns, braces, spacing,
# assignment with <-. Not checked: the names (R's own na.action, S3 methods),
# global functions and variables (R CMD check has them), and complexity.
# Fails, printing them, on the lints in a file that is not on the list below;
# counts those in the files on it.
set -euo pipefail
cd "$(dirname "$0")/.."
Rscript -e 'if (!requireNamespace("lintr", quietly = TRUE)) quit(status = 2)' ||
  { echo "lint.sh: the R package lintr (r-cran-lintr) is not installed" >&2; exit 1; }

# Files with lints still to fix, one extended regular expression; the R code
# is being rewritten and is fixed with it. A file is dropped from the list
# once it is clean.
pending='^(tests/testthat/(test-control|test-threads)|tests/valgrind/entry_points)\.R$'

PENDING="$pending" Rscript -e '
lints <- lintr::lint_package()
files <- vapply(lints, function(l) l$filename, "")
pending <- grepl(Sys.getenv("PENDING"), files)
if (any(pending))
  cat(sprintf("lint.sh: %d lints in %d files still to fix\n", sum(pending),
              length(unique(files[pending]))))
if (any(!pending)) {
  print(lints[!pending])
  cat("lint.sh: lints in", paste(unique(files[!pending]), collapse = ", "), "\n", file = stderr())
  quit(status = 1)
}
cat("lint.sh: every other R file is clean\n")'
