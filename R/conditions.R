# The call an error or warning of the package reports: that of the user's
# function which raised it (pp_optimize(...), predict(...), plot(...)), so
# that a message says where it comes from however deep the check that found
# the problem lies. It is read off the call stack, not passed down.

# The call of the outermost frame on the stack whose function is one the
# package exports or registers as a method (the namespace's own list of
# them, so that a new method is covered when it is registered). A method
# reached through its generic reports the generic's call as the user wrote
# it, plot(fit) rather than plot.pp_projection(fit). NULL outside such a
# frame (a restart on a worker, a helper called directly).
user_call <- function() {
  ns <- topenv(environment(user_call))
  methods <- getNamespaceInfo(ns, "S3methods")
  exported <- getNamespaceExports(ns)
  names <- c(exported, methods[, 3L])
  generics <- c(rep(NA_character_, length(exported)), methods[, 1L])
  entries <- mget(names, envir = ns, mode = "function", ifnotfound = list(NULL))
  calls <- sys.calls()
  for (i in seq_len(sys.nframe() - 1L)) {
    f <- sys.function(i)
    if (!identical(environment(f), ns)) next
    hit <- which(vapply(entries, identical, logical(1), f))
    if (!length(hit)) next
    generic <- generics[[hit[1L]]]
    if (i > 1L && !is.na(generic) && identical(called_name(calls[[i - 1L]]), generic))
      return(calls[[i - 1L]])
    return(calls[[i]])
  }
  NULL
}

# The name of the function a call calls: `f` of f(...), pkg::f(...) and
# pkg:::f(...); NULL for any other head.
called_name <- function(call) {
  head <- call[[1L]]
  if (is.call(head) && length(head) == 3L && as.character(head[[1L]]) %in% c("::", ":::"))
    head <- head[[3L]]
  if (is.symbol(head)) as.character(head)
}

# The package's errors and warnings, with that call.
stop_arg <- function(...) stop(simpleError(.makeMessage(...), user_call()))

warn_user <- function(...) warning(simpleWarning(.makeMessage(...), user_call()))
