# Whole pp_optimize calls on threads, for two installed libraries side by
# side (the working tree's and a past revision's), each call in a fresh R
# process, the libraries and settings taken in turn and the minimum of the
# repeats kept.
#
# busy:  every usable core kept busy by a CPU burner (one `yes > /dev/null`
#        a core, started here and ended by its process id), a default call
#        with the default `threads` against the same call with threads = 1:
#        Gini 1e4 x 20 and Lr 2000 x 20, q = 2.
# quiet: no burner, Gini (q = 2) and Lr (q = 2 and the default q) at
#        20000 x 50, restarts = 1, on 1 and 4 threads.
# The load of the machine (the runnable threads) is printed before each part;
# other work on the machine shows in it. `only=lr` (or gini) keeps the calls
# of that index. Each process makes a small call (200 x 3) of the same index
# and threads before the call it times, so that the time is the call's own
# and not that of loading the packages' code on first use (about 0.1 to
# 0.2 s); `cold` leaves it out.
#
# Run: Rscript bench/threads.R NEW_LIB BASE_LIB [busy] [quiet] [repeats=N] [only=INDEX] [cold]
args <- commandArgs(trailingOnly = TRUE)
libs <- c(new = args[1], base = args[2])
parts <- intersect(args[-(1:2)], c("busy", "quiet"))
if (length(parts) == 0L) parts <- c("busy", "quiet")
setting <- function(name, default) {
  given <- grep(sprintf("^%s=", name), args, value = TRUE)
  if (length(given) == 0L) default else sub(sprintf("^%s=", name), "", given[1])
}
repeats <- as.integer(setting("repeats", 2L))
only <- setting("only", NA_character_)
warm <- !("cold" %in% args)

# One call in a fresh R process on the library `lib`: its elapsed seconds,
# index value and the threads its first search was given (call_threads()
# as the call starts).
child <- file.path(tempdir(), "threads_child.R")
writeLines(c(
  "a <- commandArgs(TRUE)",
  "suppressMessages(library(quorvik))",
  "n <- as.integer(a[1]); p <- as.integer(a[2])",
  "set.seed(1)",
  "cl <- rep(1:3, length.out = n)",
  "x <- matrix(rnorm(n * p), n, p) +",
  "  outer(cl, seq_len(p), function(c, j) 0.5 * c * ((j %% 3) - 1))",
  "threads <- if (a[4] == 'default') NULL else as.integer(a[4])",
  "used <- quorvik:::call_threads(threads)",
  "restarts <- if (a[5] == 'default') NULL else as.integer(a[5])",
  "if (a[7] == 'warm') {",
  "  w <- matrix(rnorm(600), 200, 3)",
  "  invisible(pp_optimize(w, factor(rep(1:3, length.out = 200)), index = a[3], q = 2,",
  "                        threads = threads, restarts = 1))",
  "}",
  "args <- list(x, factor(cl), index = a[3], threads = threads, restarts = restarts)",
  "if (a[6] != 'default') args$q <- as.integer(a[6])",
  "set.seed(7)",
  "t <- system.time(f <- do.call(pp_optimize, args))",
  "cat(t[['elapsed']], format(f$index_value, digits = 17), used, '\\n')"), child)

one_call <- function(lib, n, p, index, threads, restarts, q) {
  out <- system2("Rscript", c(child, n, p, index, threads, restarts, q,
                             if (warm) "warm" else "cold"), stdout = TRUE,
                 env = paste0("R_LIBS=", lib))
  as.numeric(strsplit(trimws(out[length(out)]), " ")[[1]])
}

runnable <- function() as.integer(sub("/.*", "", strsplit(readLines("/proc/loadavg"), " ")[[1]][4]))

# The calls of a part, each on both libraries and every thread setting, in
# turn for `repeats` rounds (times the call's own `rounds`, more for the
# short calls); the minimum time of each, the count of distinct values it
# gave (1: the same on every thread count) and the threads it was given.
measure <- function(calls, settings) {
  if (!is.na(only)) calls <- calls[vapply(calls, function(cl) cl$index == only, logical(1))]
  rows <- list()
  for (round in seq_len(repeats * max(vapply(calls, `[[`, numeric(1), "rounds"))))
    for (k in seq_along(calls)) for (th in settings) for (lib in names(libs)) {
      cl <- calls[[k]]
      if (round > repeats * cl$rounds) next
      got <- one_call(libs[[lib]], cl$n, cl$p, cl$index, th, cl$restarts, cl$q)
      rows[[length(rows) + 1L]] <- data.frame(call = names(calls)[k], lib = lib, threads = th,
                                              seconds = got[1], value = got[2], used = got[3])
    }
  all <- do.call(rbind, rows)
  best <- aggregate(seconds ~ call + lib + threads, all, min)
  values <- aggregate(value ~ call + lib + threads, all, function(v) length(unique(v)))
  names(values)[4] <- "distinct_values"
  used <- aggregate(used ~ call + lib + threads, all,
                    function(v) paste(sort(unique(v)), collapse = ","))
  merge(merge(best, values), used)
}

show_ratio <- function(best, against) {
  for (cl in unique(best$call)) for (lib in names(libs)) {
    b <- best[best$call == cl & best$lib == lib, ]
    one <- b$seconds[b$threads == against]
    for (th in setdiff(b$threads, against))
      cat(sprintf("%-22s %-5s threads %-8s %7.2f s  threads %s %7.2f s  ratio %.2f\n", cl, lib, th,
                  b$seconds[b$threads == th], against, one, b$seconds[b$threads == th] / one))
  }
}

if ("busy" %in% parts) {
  cores <- parallel::detectCores()
  cat(sprintf("busy: %d burners, runnable before: %d\n", cores, runnable()))
  burners <- vapply(seq_len(cores), function(i)
    as.integer(system("sh -c 'yes > /dev/null & echo $!'", intern = TRUE)), integer(1))
  stop_burners <- function() for (pid in burners) tools::pskill(pid)
  best <- tryCatch(measure(list("gini 1e4 x 20" = list(n = 10000, p = 20, index = "gini", q = 2,
                                                       restarts = "default", rounds = 1),
                                "lr 2000 x 20" = list(n = 2000, p = 20, index = "lr", q = 2,
                                                      restarts = "default", rounds = 2)),
                           c("default", "1")),
                   finally = stop_burners())
  print(best)
  show_ratio(best, "1")
}

if ("quiet" %in% parts) {
  cat(sprintf("quiet: runnable before: %d\n", runnable()))
  best <- measure(list("gini 20000 x 50, q 2" = list(n = 20000, p = 50, index = "gini", q = 2,
                                                     restarts = 1, rounds = 1),
                       "lr 20000 x 50, q 2" = list(n = 20000, p = 50, index = "lr", q = 2,
                                                   restarts = 1, rounds = 3),
                       "lr 20000 x 50, q default" = list(n = 20000, p = 50, index = "lr",
                                                         q = "default", restarts = 1,
                                                         rounds = 3)),
                  c("1", "4"))
  print(best)
  show_ratio(best, "1")
  cat(sprintf("runnable after: %d\n", runnable()))
}
