#include "io_thread_placement.h"

#include <string>

#if defined(__linux__) || defined(__APPLE__)
#include <pthread.h>
#endif
#if defined(__linux__)
#include <sched.h>
#endif

namespace tavrelin::collaboration {

std::vector<int> usable_cores() {
  std::vector<int> cores;
#if defined(__linux__)
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return cores;
  for (int core = 0; core < CPU_SETSIZE; ++core)
    if (CPU_ISSET(core, &allowed)) cores.push_back(core);
#endif
  return cores;
}

std::optional<int> core_for_lane(const std::vector<int>& cores, unsigned lane, unsigned lanes) {
  if (lanes < 2 || cores.size() < 2) return std::nullopt;
  return cores[lane % cores.size()];
}

void place_io_thread(unsigned lane, std::optional<int> core) {
  // Shows in top and debuggers; the system keeps 15 characters.
  const std::string name = "room-io-" + std::to_string(lane);
#if defined(__linux__)
  pthread_setname_np(pthread_self(), name.c_str());
  if (core && *core >= 0 && *core < CPU_SETSIZE) {
    cpu_set_t only;
    CPU_ZERO(&only);
    CPU_SET(*core, &only);
    pthread_setaffinity_np(pthread_self(), sizeof only, &only);
  }
#else
  // Elsewhere a thread is not bound to a core; macOS at least names it.
  (void)core;
#if defined(__APPLE__)
  pthread_setname_np(name.c_str());
#endif
#endif
}

}  // namespace tavrelin::collaboration
