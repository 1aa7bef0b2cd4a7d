// The search for the drawing that costs the preview most against its
// promise: for each family of shapes (shape_families.h), size and format,
// random parameters first and then a climb from the worst of them, each
// drawing previewed under the default budget in a process of its own and
// timed in processor time (user and system), over the time the budget
// promises (a nanosecond a work unit). The worst found is measured again,
// its median reported and its drawing written out.
//
//   scodl_worst_search [--families a,b] [--sizes 256,1024] [--formats png,svg]
//                      [--random N] [--climb N] [--again N] [--seed N]
//                      [--cpus 2,3,4] [--out DIR]
#include <sched.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "inspect/budget.h"
#include "inspect/render.h"
#include "shape_families.h"

namespace {

using scodl::families::Family;
using scodl::families::Param;
using scodl::families::Random;

struct Options {
    std::vector<std::string> families;
    std::vector<int> sizes = {256, 1024, 4096, 8192};
    std::vector<std::string> formats = {"png", "svg", "pdf"};
    int random = 24;
    int climb = 24;
    int again = 3;
    uint32_t seed = 1;
    std::vector<int> cpus;
    std::string out = ".";
};

std::vector<std::string> Split(const char* s) {
    std::vector<std::string> out;
    std::string part;
    for (const char* p = s;; ++p) {
        if (*p == ',' || *p == 0) {
            if (!part.empty()) out.push_back(part);
            part.clear();
            if (*p == 0) break;
        } else {
            part.push_back(*p);
        }
    }
    return out;
}

// What one preview took: processor time, the promise and the plan.
struct Trial {
    double seconds = 0;
    double promised = 0;
    double planned = 0; // seconds of work units the budget planned
    double simplified = 0;
    bool failed = false;
    double Ratio() const { return failed ? 0 : seconds / promised; }
};

bool Discard(void*, const unsigned char*, size_t) {
    return true;
}

// Previews the drawing in a child process pinned to the caller's processor,
// which reports its plan on a pipe; the parent takes its processor time.
Trial Preview(const std::string& file, int size, scodl::inspect::Format format) {
    Trial t;
    t.promised = static_cast<double>(scodl::inspect::DefaultWorkLimit(size)) * 1e-9;
    int fds[2];
    if (pipe(fds) != 0) {
        t.failed = true;
        return t;
    }
    const pid_t pid = fork();
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL); // ends with the search
        close(fds[0]);
        scodl::inspect::RenderOptions options;
        options.size = size;
        scodl::inspect::RenderResult result;
        std::string error;
        const scodl::inspect::Bytes bytes(reinterpret_cast<const uint8_t*>(file.data()),
                                          file.size());
        const bool ok = scodl::inspect::RenderToStream(bytes, options, format, &Discard, nullptr,
                                                       result, error);
        const scodl::inspect::Simplified& s = result.simplified;
        const double report[3] = {ok ? 1.0 : 0.0, static_cast<double>(result.work),
                                  static_cast<double>(s.fillsAsOutlines + s.outlinesAsHairlines +
                                                      s.polygonsAsBoxes + s.textsAsBoxes +
                                                      s.imagesAsRectangles + s.notDrawn)};
        if (write(fds[1], report, sizeof report) != sizeof report) _exit(2);
        _exit(ok ? 0 : 1);
    }
    close(fds[1]);
    double report[3] = {0, 0, 0};
    const bool got = read(fds[0], report, sizeof report) == sizeof report;
    close(fds[0]);
    int status = 0;
    rusage ru{};
    if (pid < 0 || wait4(pid, &status, 0, &ru) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0 || !got || report[0] != 1.0) {
        t.failed = true;
        return t;
    }
    t.seconds = static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
                static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) * 1e-6;
    t.planned = report[1] * 1e-9;
    t.simplified = report[2];
    return t;
}

double Draw(Random& r, const Param& p) {
    double v = p.log ? std::exp(std::log(p.lo) + r.Unit() * (std::log(p.hi) - std::log(p.lo)))
                     : p.lo + r.Unit() * (p.hi - p.lo);
    if (p.integer) v = std::round(v);
    return std::clamp(v, p.lo, p.hi);
}

// One parameter moved: by a factor on a logarithmic scale, by a share of
// the range otherwise, an on-or-off flipped.
std::vector<double> Step(Random& r, const Family& f, std::vector<double> v) {
    const size_t i = static_cast<size_t>(r.Between(0, static_cast<int>(f.params.size()) - 1));
    const Param& p = f.params[i];
    if (p.integer && p.lo == 0 && p.hi == 1) {
        v[i] = 1 - v[i];
        return v;
    }
    const double g = (r.Unit() + r.Unit() + r.Unit() - 1.5) * 2; // about -3 to 3
    double x = p.log ? v[i] * std::exp(0.7 * g) : v[i] + 0.1 * g * (p.hi - p.lo);
    if (p.integer) x = std::round(x);
    v[i] = std::clamp(x, p.lo, p.hi);
    return v;
}

std::string Describe(const Family& f, const std::vector<double>& v) {
    std::string s;
    char buf[64];
    for (size_t i = 0; i < v.size(); ++i) {
        std::snprintf(buf, sizeof buf, "%s%s=%.6g", i == 0 ? "" : " ", f.params[i].name, v[i]);
        s += buf;
    }
    return s;
}

bool FormatOf(const std::string& name, scodl::inspect::Format& f) {
    return scodl::inspect::FormatFromName(name, f);
}

struct Job {
    const Family* family;
    int size;
    std::string format;
};

// The worst of one family at one size and format.
struct Found {
    double ratio = 0;
    Trial trial;
    std::vector<double> values;
    uint32_t seed = 0;
    int trials = 0;
    double searchSeconds = 0;
};

Found Search(const Job& job, const Options& o, uint32_t seed) {
    scodl::inspect::Format format{};
    FormatOf(job.format, format);
    Random r(seed);
    Found best;
    const auto started = std::chrono::steady_clock::now();
    const auto attempt = [&](const std::vector<double>& v, uint32_t drawingSeed) {
        const std::string file = scodl::hostile::Drawing(job.family->make(v, drawingSeed));
        const Trial t = Preview(file, job.size, format);
        ++best.trials;
        if (t.Ratio() > best.ratio) {
            best.ratio = t.Ratio();
            best.trial = t;
            best.values = v;
            best.seed = drawingSeed;
        }
        return t.Ratio();
    };
    for (int i = 0; i < o.random; ++i) {
        std::vector<double> v;
        for (const Param& p : job.family->params)
            v.push_back(Draw(r, p));
        attempt(v, r.Next());
    }
    if (best.values.empty()) return best;
    std::vector<double> at = best.values;
    double atRatio = best.ratio;
    for (int i = 0; i < o.climb; ++i) {
        const std::vector<double> next = Step(r, *job.family, at);
        const double ratio = attempt(next, best.seed);
        if (ratio > atRatio) {
            at = next;
            atRatio = ratio;
        }
    }
    // The worst again, a few times: its median is what is reported.
    const std::string file = scodl::hostile::Drawing(job.family->make(best.values, best.seed));
    std::vector<Trial> again{best.trial};
    for (int i = 0; i < o.again; ++i)
        again.push_back(Preview(file, job.size, format));
    std::sort(again.begin(), again.end(),
              [](const Trial& a, const Trial& b) { return a.Ratio() < b.Ratio(); });
    best.trial = again[again.size() / 2];
    best.ratio = best.trial.Ratio();
    const std::string path = o.out + "/" + job.family->name + "-" + std::to_string(job.size) + "-" +
                             job.format + ".scodl";
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(file.data(), 1, file.size(), f);
        std::fclose(f);
    }
    best.searchSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return best;
}

void Report(const Job& job, const Found& f) {
    std::printf("%-11s %5d %s  ratio %.3f  (%.2f s of %.2f promised, planned %.2f s, %g "
                "simplified; %d trials, %.0f s)  seed=%u %s\n",
                job.family->name, job.size, job.format.c_str(), f.ratio, f.trial.seconds,
                f.trial.promised, f.trial.planned, f.trial.simplified, f.trials, f.searchSeconds,
                f.seed, Describe(*job.family, f.values).c_str());
    std::fflush(stdout);
}

int Usage(const char* argv0) {
    std::fprintf(stderr,
                 "usage: %s [--families a,b] [--sizes 256,1024] [--formats png,svg,pdf]\n"
                 "          [--random N] [--climb N] [--again N] [--seed N] [--cpus 2,3]\n"
                 "          [--out DIR]\n",
                 argv0);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (i + 1 >= argc) return Usage(argv[0]);
        const char* v = argv[++i];
        if (a == "--families") {
            o.families = Split(v);
        } else if (a == "--sizes") {
            o.sizes.clear();
            for (const std::string& s : Split(v))
                o.sizes.push_back(std::atoi(s.c_str()));
        } else if (a == "--formats") {
            o.formats = Split(v);
        } else if (a == "--random") {
            o.random = std::atoi(v);
        } else if (a == "--climb") {
            o.climb = std::atoi(v);
        } else if (a == "--again") {
            o.again = std::atoi(v);
        } else if (a == "--seed") {
            o.seed = static_cast<uint32_t>(std::strtoul(v, nullptr, 10));
        } else if (a == "--cpus") {
            for (const std::string& s : Split(v))
                o.cpus.push_back(std::atoi(s.c_str()));
        } else if (a == "--out") {
            o.out = v;
        } else {
            return Usage(argv[0]);
        }
    }
    std::vector<Job> jobs;
    for (const Family& f : scodl::families::Families()) {
        if (!o.families.empty() &&
            std::find(o.families.begin(), o.families.end(), f.name) == o.families.end())
            continue;
        for (const int size : o.sizes)
            for (const std::string& format : o.formats) {
                scodl::inspect::Format unused{};
                if (!FormatOf(format, unused)) return Usage(argv[0]);
                jobs.push_back({&f, size, format});
            }
    }
    if (jobs.empty()) return Usage(argv[0]);
    // One worker a processor, each pinned to its own and taking every
    // n-th job; without --cpus, one worker where the search runs.
    const size_t workers = std::max<size_t>(1, o.cpus.size());
    std::vector<pid_t> pids;
    for (size_t w = 0; w < workers; ++w) {
        const pid_t pid = workers == 1 ? 0 : fork();
        if (pid != 0) {
            pids.push_back(pid);
            continue;
        }
        if (workers > 1) prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (!o.cpus.empty()) {
            cpu_set_t set;
            CPU_ZERO(&set);
            CPU_SET(o.cpus[w], &set);
            if (sched_setaffinity(0, sizeof set, &set) != 0) std::perror("sched_setaffinity");
        }
        for (size_t j = w; j < jobs.size(); j += workers)
            Report(jobs[j], Search(jobs[j], o, o.seed + static_cast<uint32_t>(j) * 7919u));
        if (workers == 1) return 0;
        _exit(0);
    }
    int failed = 0;
    for (const pid_t pid : pids) {
        int status = 0;
        if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            ++failed;
    }
    return failed == 0 ? 0 : 1;
}
