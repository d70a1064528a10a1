// The control services R gives the library (control/control.h): the user
// interrupt, polled without a jump, and the progress report, which runs the
// R layer's report function and comes back even when R unwinds through it.
#ifndef QUORVIK_R_HOST_H
#define QUORVIK_R_HOST_H

namespace quorvik {

// Installs R's services as the library's host hooks; R_init_quorvik calls it.
void install_r_host();

}  // namespace quorvik

#endif
