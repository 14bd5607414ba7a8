// Runs a program as on a kernel without openat2 (before Linux 5.6): a seccomp filter answers
// that call with ENOSYS, so that the program takes its way of opening one name at a time.
// Works for static programs too, which a preloaded library can't reach.
//   no_openat2 PROGRAM ARGUMENT...
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>

#ifndef SYS_openat2
#define SYS_openat2 437
#endif

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("usage: no_openat2 PROGRAM ARGUMENT...\n", stderr);
    return 2;
  }
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_openat2, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (ENOSYS & SECCOMP_RET_DATA)),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  sock_fprog program{static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
  if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
      prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0) {
    std::perror("no_openat2: seccomp");
    return 125;
  }
  execv(argv[1], argv + 1);
  std::perror("no_openat2: exec");
  return 127;
}
