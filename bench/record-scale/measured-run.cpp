// Runs a program and writes its wall time, peak resident size, exit code and CPU time (user and
// system) to a file.
// A small process of its own starts the program, so that the peak counts the program alone and
// not the memory of whoever asked for the measurement (a forked child's peak starts at its
// parent's size). Usage: measured-run RESULT-FILE PROGRAM [ARGUMENTS...]
#include <cstdio>
#include <sys/resource.h>
#include <sys/wait.h>
#include <ctime>
#include <unistd.h>

int main(int argc, char **argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: %s RESULT-FILE PROGRAM [ARGUMENTS...]\n", argv[0]);
        return 2;
    }
    struct timespec start, end;
    clock_gettime(CLOCK_MONOTONIC, &start);
    const pid_t pid = fork();
    if (pid < 0)
        return 2;
    if (pid == 0) {
        execvp(argv[2], argv + 2);
        _exit(127);
    }
    int status = 0;
    struct rusage usage;
    if (wait4(pid, &status, 0, &usage) != pid)
        return 2;
    clock_gettime(CLOCK_MONOTONIC, &end);
    FILE *result = fopen(argv[1], "w");
    if (!result)
        return 2;
    const double seconds = static_cast<double>(end.tv_sec - start.tv_sec) + (end.tv_nsec - start.tv_nsec) / 1e9;
    const double cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
                       + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    fprintf(result, "%.6f %ld %d %.6f\n", seconds, usage.ru_maxrss, WIFEXITED(status) ? WEXITSTATUS(status) : -1, cpu);
    return fclose(result) == 0 ? 0 : 2;
}
