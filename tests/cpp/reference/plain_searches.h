// The three searches as plain loops, one candidate at a time, built from the
// library's exported pieces only: the start and every candidate drawn row by
// row from the host's norm_rand, orthonormal, the projection summed in
// increasing k (project) and the rating by the index entry the method code
// names (call_index), the annealing's deviate from uniformrandom. The
// optimizers rate through their own driver; the bit-identity tests hold
// them, and the internal entry on any number of threads, to these loops.
#ifndef QUORVIK_REFERENCE_PLAIN_SEARCHES_H
#define QUORVIK_REFERENCE_PLAIN_SEARCHES_H

#include <cmath>
#include <vector>

#include "calls.h"
#include "host.h"  // the host services as the library declares them
#include "quorvik.h"

namespace reference {

class PlainLoop {
public:
    PlainLoop(DataSet &d, const SearchSettings &s)
        : d_(d),
          s_(s),
          p_(d.p),
          q_(s.q),
          current_(static_cast<std::size_t>(p_) * q_),
          candidate_(current_.size()) {}

    // One call: the bracket of the host's generator around the start, the
    // loop of the settings' search kind and the result.
    void run(double *index, double *projection) {
        GetRNGstate();
        for (int i = 0; i < p_; ++i)
            for (int j = 0; j < q_; ++j)
                current_[i + static_cast<std::size_t>(j) * p_] = norm_rand();
        orthonormalise(current_);
        double value = 0.0;
        rate(current_, &value);
        switch (s_.search) {
            case QUORVIK_COOLING: value = cooling(value); break;
            case QUORVIK_ANNEALING: value = annealing(value); break;
            case QUORVIK_HALVING: value = halving(value); break;
        }
        for (std::size_t e = 0; e < current_.size(); ++e) projection[e] = current_[e];
        *index = value;
        PutRNGstate();
    }

private:
    void orthonormalise(std::vector<double> &a) {
        int p = p_, q = q_;
        orthonormal(a.data(), &p, &q);
    }

    // The index of the method code on the data projected by a into *value;
    // a code that names no index leaves *value as it is.
    void rate(const std::vector<double> &a, double *value) {
        if (s_.method < 1 || s_.method > 6) return;
        DataSet projected = d_;
        projected.x = project(d_.n, p_, q_, d_.x, a);
        projected.p = q_;
        int r = s_.r;
        double lambda = s_.lambda;
        call_index(s_.method, projected, r, lambda, value);
    }

    // candidate := current + scale * norm_rand(), row by row, orthonormalised
    // and rated into *value.
    void step(double scale, double *value) {
        for (int i = 0; i < p_; ++i)
            for (int j = 0; j < q_; ++j) {
                const std::size_t e = i + static_cast<std::size_t>(j) * p_;
                candidate_[e] = current_[e] + scale * norm_rand();
            }
        orthonormalise(candidate_);
        rate(candidate_, value);
    }

    double cooling(double best) {
        const double c = s_.decay;
        double t = s_.temperature, value = 0.0;
        if (t > 0.001) {
            int passes = 0;
            do {
                const double scale = t;
                t = t * c;
                step(scale, &value);
                if (value > best) {
                    current_ = candidate_;
                    best = value;
                }
                ++passes;
            } while (t > 0.001 && passes < 1000);
        }
        return best;
    }

    double annealing(double current) {
        const double c = s_.decay;
        double t = s_.temperature, value = 0.0, last_change = 100.0;
        int k = 1;
        while ((t > 0.001 || std::fabs(last_change) > s_.energy / 1000000.0) && k != 500001) {
            k = k + 1;
            const double l = std::log(static_cast<double>(k));
            t = t * c;
            step(t, &value);
            const float u = uniformrandom();
            const double d = value - current;
            last_change = d;
            double a = s_.energy / l;
            a = a / 10000.0;
            if (std::exp(d / a) > u) {
                current_ = candidate_;
                current = value;
            }
        }
        return current;
    }

    double halving(double current) {
        const long failure_limit = 8L * p_;
        std::vector<double> best = current_;
        double pass_best = current, value = 0.0;
        double second = 1.5 / std::sqrt(static_cast<double>(p_) + 10.0);
        double control = 89.0;
        long failures = 0;
        do {
            const double first = 0.2 / std::log(static_cast<double>(p_) + 5.0);
            step(first, &value);
            if (!(value - current > 0.0)) {
                ++failures;
            } else {
                pass_best = value;
                best = candidate_;
            }
            for (int m = 0; m < 3; ++m) {
                step(second, &value);
                if (!(value - current > 0.0)) {
                    ++failures;
                } else if (value > pass_best) {
                    pass_best = value;
                    best = candidate_;
                }
            }
            if (failures > failure_limit) {
                control = control * 0.5;
                second = second * 0.5;
                failures = 0;
            }
            current_ = best;
            current = pass_best;
        } while (control > 0.6);
        return current;
    }

    DataSet &d_;
    const SearchSettings &s_;
    int p_, q_;
    std::vector<double> current_, candidate_;
};

// One plain search with the arguments of call_search.
inline void plain_search(DataSet &d, const SearchSettings &s, double *index, double *projection) {
    PlainLoop(d, s).run(index, projection);
}

}  // namespace reference

#endif
