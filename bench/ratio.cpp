// Times the conversion against the byte loop on the same file: the two
// commands run in turn, several rounds, each with its output thrown away;
// prints the median wall and processor times of each, their ratio (byte
// loop / conversion: 1 would be a conversion as fast as reading the file)
// and the conversion's peak resident memory. With BENCH_CPU set, every run
// is held to that processor, which steadies the figures on a shared machine.
//   scodl_ratio ROUNDS FILE -- BYTELOOP... -- CONVERSION...
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

struct Run {
    double wall = 0;
    double cpu = 0;
    long peakKiB = 0;
    bool ok = false;
};

double Now() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

Run Time(const std::vector<char*>& argv) {
    Run r;
    const double start = Now();
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage use{};
    if (pid < 0 || wait4(pid, &status, 0, &use) != pid) return r;
    r.wall = Now() - start;
    r.cpu = static_cast<double>(use.ru_utime.tv_sec + use.ru_stime.tv_sec) +
            static_cast<double>(use.ru_utime.tv_usec + use.ru_stime.tv_usec) * 1e-6;
    r.peakKiB = use.ru_maxrss;
    r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return r;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::vector<char*>> commands(1);
    if (argc < 6 || std::strcmp(argv[3], "--") != 0) {
        std::fprintf(stderr, "usage: scodl_ratio ROUNDS FILE -- BYTELOOP... -- CONVERSION...\n");
        return 2;
    }
    const int rounds = std::atoi(argv[1]);
    const char* file = argv[2];
    for (int i = 4; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0) {
            commands.emplace_back();
            continue;
        }
        commands.back().push_back(argv[i]);
    }
    if (commands.size() != 2 || commands[0].empty() || commands[1].empty() || rounds < 1) return 2;
    for (auto& c : commands)
        c.push_back(nullptr);
    if (const char* cpu = std::getenv("BENCH_CPU"); cpu != nullptr && *cpu != '\0') {
        cpu_set_t set;
        CPU_ZERO(&set);
        CPU_SET(std::atoi(cpu), &set);
        if (sched_setaffinity(0, sizeof set, &set) != 0) {
            std::fprintf(stderr, "scodl_ratio: cannot run on processor %s\n", cpu);
            return 2;
        }
        std::printf("held to processor %s\n", cpu);
    }
    std::vector<double> loopWall, loopCpu, convWall, convCpu, ratioWall, ratioCpu;
    long peak = 0;
    Time(commands[0]); // one round each to warm the page cache
    Time(commands[1]);
    for (int i = 0; i < rounds; ++i) {
        const Run a = Time(commands[0]);
        const Run b = Time(commands[1]);
        if (!a.ok || !b.ok) {
            std::fprintf(stderr, "scodl_ratio: a command failed\n");
            return 1;
        }
        loopWall.push_back(a.wall);
        loopCpu.push_back(a.cpu);
        convWall.push_back(b.wall);
        convCpu.push_back(b.cpu);
        ratioWall.push_back(a.wall / b.wall);
        ratioCpu.push_back(a.cpu / b.cpu);
        peak = std::max(peak, b.peakKiB);
    }
    std::printf("%s, %d rounds (medians)\n", file, rounds);
    std::printf("  byte loop   wall %.3f s  cpu %.3f s\n", Median(loopWall), Median(loopCpu));
    std::printf("  conversion  wall %.3f s  cpu %.3f s  peak RSS %.1f MiB\n", Median(convWall),
                Median(convCpu), static_cast<double>(peak) / 1024.0);
    std::printf("  ratio (byte loop / conversion)  wall %.2f  cpu %.2f\n", Median(ratioWall),
                Median(ratioCpu));
    return 0;
}
