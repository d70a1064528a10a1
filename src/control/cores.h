// The cores a call's threads may take without taking one from other work:
// the cores this process may run on less the threads of other work that are
// ready to run now. The R layer's default thread count and the pool's
// waiting both read it; neither changes a result, only how fast it comes.
#ifndef QUORVIK_CONTROL_CORES_H
#define QUORVIK_CONTROL_CORES_H

namespace quorvik {

// The cores this process may run on (its affinity), at least 1.
int usable_cores();

// The cores left over once the threads ready to run on the machine now,
// less `own` of them that are this call's, have each taken one of the
// machine's cores, and no more than usable_cores(): from 0 to that. Where the
// system does not tell how many threads are ready, every usable core is
// taken as free.
int free_cores(int own);

}  // namespace quorvik

#endif
