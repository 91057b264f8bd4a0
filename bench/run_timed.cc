// Runs one command and prints its wall time in seconds and its peak
// resident memory in KiB: "seconds KiB". The clock runs from just before
// the fork to the end of the wait, so the figure holds the command's own
// start and exit and nothing of a shell or a timing program around it.
//
//   run_timed OUTPUT COMMAND [ARGUMENT...]
//
// The command's standard output goes to OUTPUT, created afresh.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>

namespace {

double now() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

[[noreturn]] void run_child(const char* output, char** command) {
  int fd = open(output, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0 || dup2(fd, STDOUT_FILENO) < 0) _exit(126);
  close(fd);
  execvp(command[0], command);
  _exit(127);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: run_timed OUTPUT COMMAND [ARGUMENT...]\n");
    return 2;
  }
  double start = now();
  pid_t child = fork();
  if (child < 0) return 1;
  if (child == 0) run_child(argv[1], argv + 2);
  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) != child) return 1;
  double end = now();
  std::printf("%.6f %ld\n", end - start, usage.ru_maxrss);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
