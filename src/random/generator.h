// The library's own congruential generator, for the annealing search.
#ifndef QUORVIK_GENERATOR_H
#define QUORVIK_GENERATOR_H

namespace quorvik {

// One step of the state, then the new state / 62748517 rounded to float.
float uniform_deviate();

}  // namespace quorvik

#endif
