# The tuned constants of pp_optimize(), in one table: each value was chosen
# by a measurement on real data, named beside it by its section of
# bench/DECISIONS.md (or bench/README.md). The code that uses a constant says
# what it does; a change of a value here is a change of a default, to be
# measured again with bench/quality.R.

# --- Restarts and schedules ---------------------------------------------------
# Restarts of a stochastic search when `restarts` is not given. For a split
# index the restarts are adaptive: a first round of .restart_first random
# restarts (with the informed starts), then rounds of .restart_round added up
# to .restart_cap random restarts in all while fewer than two searches come
# within a relative .restart_agreement of the best ("Adaptive restarts for
# the split indices"). The same tolerance is the doubt's (restart_doubt()).
.default_restarts <- 4L
.restart_first <- 2L
.restart_round <- 2L
.restart_cap <- 4L
.restart_agreement <- 1e-3
# The doubt (restart_doubt()) warns on a split index only where the best
# stands more than .doubt_ceiling_gap below the index's ceiling, relative to
# it ("The doubt from the room below the ceiling").
.doubt_ceiling_gap <- 0.1
# On data the polish by whole rows runs on (up to .split_polish_rows rows),
# the random restarts of a split index run at the informed starts' decay,
# .informed_split_decay, about a fifth of the steps, and a call with q > 1
# makes .column_starts_polished column-by-column starts instead of one
# ("Shorter split searches, more column-by-column starts").
.column_starts_polished <- 4L
# The decay each search uses when none is given; annealing's measured by
# how close its searches come to the best LDA index ("Quality on real data",
# bench/README.md).
.default_decay <- c(annealing = 0.999, cooling = 0.99, halving = 0.99)
# The polished annealing of the Lr index with r other than 2: sixteen
# shorter restarts ("The Lr polish in the library").
.lr_restarts <- 16L
.lr_decay <- 0.997

# --- The polish of the smooth indices -----------------------------------------
# Ratings a polish may spend: .polish_per_angle per angle and .polish_base
# more; a random restart's polish gets a .restart_polish_divisor-th of it
# ("The Lr polish with its gradient in closed form").
.polish_per_angle <- 60L
.polish_base <- 400L
.restart_polish_divisor <- 3L

# --- Informed starts ------------------------------------------------------------
# The annealing from an informed start runs at a temperature of at most
# .informed_temperature, for the split indices at a decay of at most
# .informed_split_decay ("The polish by whole rows for the split indices").
.informed_temperature <- 0.1
.informed_split_decay <- 0.995
# Angles tried in each plane of an Lr start's columns ("Informed starts
# turned within their span").
.turn_angles <- 12L
# Directions tried in the plane of the two leading LDA eigenvectors ("A
# second informed start for the split indices with q = 1").
.plane_directions <- 48L
# The class-parting logistic starts ("Class-parting logistic starts for the
# split indices"): starts kept, the pool their pairs come from, the rows the
# regressions see, the weights of the one set with two classes, and the
# directions screened by a short polish by whole rows (its moves and tries).
.split_starts <- 2L
.split_pool <- 6L
.split_rows <- 5000L
.split_weights <- c(0.1, 0.2, 0.5, 1, 2, 5, 10)
.split_screen <- 6L
# The most sets of classes the regressions part from the others ("Class
# sets for many classes"): every class and every pair up to 27 classes.
.split_sets <- 400L
.screen_moves <- 20L
.screen_tries <- 10L

# --- The polish by whole rows of the split indices ----------------------------
# ("The polish by whole rows for the split indices"): tries per column,
# the largest programme, the moves per programme, the most rows it runs
# on, and the annealing hops after it with their temperature and decay.
.split_polish_tries <- 20L
.split_polish_programmes <- 1000L
.split_polish_moves <- 100L
.split_polish_rows <- 1000L
.split_polish_hops <- 1L
.split_polish_hop_temperature <- 0.1
.split_polish_hop_decay <- 0.99

# --- The class pass -----------------------------------------------------------
# Numbers of data from which the class pass runs on the call's threads (a
# pass of 2^20 numbers: 6.9 ms on one thread, 4.4 ms on two; "The exact path
# in one native pass"; 20000 x 50: 6 ms on one, 3 ms on four, 10001 x 50: 3
# and 2 ms, "Lr calls on threads in fixed blocks of rows").
.pass_threaded_length <- 2^18

# --- Searches on a subsample of the rows ---------------------------------------
# ("Searches on a subsample of the rows"): the rows above which the searches
# run on a stratified subsample of that many, the fewest rows a class keeps
# in it (all of a smaller class), the fewest rows `control$subsample` may
# ask for, the ratings of the polish of a smooth winner on all rows, the
# annealing hops from a split winner: their rows (from which a split index
# also makes its informed starts, "Informed starts from all rows for the
# subsampled split searches"), number and decay.
.subsample_rows <- 10000
.subsample_class_floor <- 200L
.subsample_least <- 100L
.subsample_polish_budget <- 500L
.subsample_hop_rows <- 100000
.subsample_hops <- 1L
.subsample_hop_decay <- 0.999
# Progress steps of the work on all rows after the searches of a subsample:
# a search's steps for each hop and as many again for the ratings and the
# polish.
.subsample_steps <- .search_steps * (1L + .subsample_hops)
