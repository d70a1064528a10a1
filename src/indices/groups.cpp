// Group coding and class means: labels become 1-based positions in the
// group-id table, and every column gets its mean within each group and over
// all observations. Sizes come from the caller's table and are never counted,
// so the means are sums of quotients x / n_c taken in observation order.
#include "groups.h"

#include "../host.h"

namespace quorvik {

bool code_groups(int n, int g, const int *labels, const int *ids, int *codes) {
    bool valid = true;
    if (ids[g - 1] == g) {
        for (int i = 0; i < n; ++i) {
            codes[i] = labels[i];
            valid = valid && labels[i] >= 1 && labels[i] <= g;
        }
        return valid;
    }
    for (int i = 0; i < n; ++i) {
        int code = codes[i];
        for (int j = 1; j <= g; ++j)
            if (labels[i] == ids[j - 1]) code = j;  // no break: last match wins
        codes[i] = code;
        valid = valid && code >= 1 && code <= g;
    }
    return valid;
}

void class_means(int n, int p, const double *__restrict x, const int *__restrict codes,
                 const int *__restrict sizes, double *__restrict means,
                 double *__restrict overall) {
    const double dn = static_cast<double>(n);
    for (int i = 0; i < n; ++i) {
        const int c = codes[i] - 1;
        const double nc = static_cast<double>(sizes[c]);
        double *mc = means + static_cast<long>(c) * p;
        for (int j = 0; j < p; ++j) {
            const double v = x[i + static_cast<long>(j) * n];
            mc[j] = mc[j] + v / nc;
            overall[j] = overall[j] + v / dn;
        }
    }
}

ClassMeans take_class_means(int n, int p, int g, const double *x,
                            const int *labels, const int *ids, const int *sizes,
                            long extra_doubles) {
    const long table = static_cast<long>(p) * g;
    ClassMeans cm;
    cm.codes = take<int>(n);
    cm.means = take<double>(table + p + extra_doubles);
    cm.overall = cm.means + table;
    cm.extra = cm.overall + p;
    cm.valid = code_groups(n, g, labels, ids, cm.codes);
    if (cm.valid) class_means(n, p, x, cm.codes, sizes, cm.means, cm.overall);
    return cm;
}

void give_back(ClassMeans &cm) {
    quorvik::give_back(cm.codes);
    quorvik::give_back(cm.means);
    cm = ClassMeans{nullptr, nullptr, nullptr, nullptr, false};
}

}  // namespace quorvik
