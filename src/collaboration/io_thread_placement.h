#pragma once
// Where the room's I/O threads run. The room keeps one I/O thread (a lane)
// per core, but left to itself the scheduler tends to start a woken lane on
// the core of the lane that woke it: during a fan-out both lanes then queue
// on one core while the other sits idle or serves other work, and the last
// peer waits for every send in turn. So each lane is kept on a core of its
// own, among the cores the process may use.

#include <optional>
#include <vector>

namespace tavrelin::collaboration {

// The cores this process may run on, in ascending order; empty when the
// system does not say.
std::vector<int> usable_cores();

// The core that lane `lane` of `lanes` keeps to, or none when there is
// nothing to spread: a single lane, or a single usable core.
std::optional<int> core_for_lane(const std::vector<int>& cores, unsigned lane, unsigned lanes);

// Names the calling thread after its lane and keeps it on `core`, when one
// is given. Best effort: where the system refuses, the thread stays where
// the scheduler puts it.
void place_io_thread(unsigned lane, std::optional<int> core);

}  // namespace tavrelin::collaboration
