// The stand-in hosts' normal deviates: Box-Muller on splitmix64 uniforms, one
// deviate per call, the same on every platform (unlike
// std::normal_distribution), so a search's draws can be reproduced.
#ifndef QUORVIK_NORMAL_STREAM_H
#define QUORVIK_NORMAL_STREAM_H

#include <cmath>
#include <cstdint>

namespace host {

inline std::uint64_t splitmix(std::uint64_t &s) {
    std::uint64_t z = (s += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

inline double normal_deviate(std::uint64_t &s) {
    const double u1 = (static_cast<double>(splitmix(s) >> 11) + 0.5) * 0x1p-53;
    const double u2 = (static_cast<double>(splitmix(s) >> 11) + 0.5) * 0x1p-53;
    return std::sqrt(-2.0 * std::log(u1)) * std::cos(6.283185307179586 * u2);
}

}  // namespace host

#endif
