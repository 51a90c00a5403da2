// Which core each room lane keeps to, and that a running room's lanes do.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "collaboration/io_thread_placement.h"
#include "collaboration/room_server.h"
#include "room_test_fixture.h"

namespace tavrelin::collaboration {
namespace {

using testing::RoomTest;

// A lane gets a core when there are at least two cores and two lanes: the entry at lane modulo the
// number of cores. Lane 4 of 6 over {2, 5, 7} gives 4 % 3 = 1, so core 5.
TEST(LaneCores, SpreadsLanesOverTheUsableCoresOnlyWhenThereIsSomethingToSpread) {
  struct Case {
    const char* what;
    std::vector<int> cores;
    unsigned lane, lanes;
    std::optional<int> core;
  };
  const Case cases[] = {
      {"the system does not say", {}, 0, 2, std::nullopt},
      {"one usable core", {3}, 0, 2, std::nullopt},
      {"one lane", {0, 1}, 0, 1, std::nullopt},
      {"first lane, first core", {0, 1}, 0, 2, 0},
      {"second lane, second core", {0, 1}, 1, 2, 1},
      {"more lanes than cores wrap round", {0, 1}, 2, 3, 0},
      {"only the cores the process may use", {2, 5, 7}, 1, 3, 5},
      {"wrapping stays within them", {2, 5, 7}, 4, 6, 5},
  };
  for (const Case& c : cases) EXPECT_EQ(core_for_lane(c.cores, c.lane, c.lanes), c.core) << c.what;
}

#if defined(__linux__)
// What follows the prefix in a thread's name is read as the lane's index, so it must be a number.
constexpr std::string_view kLanePrefix = "room-io-";

// Each thread of this process named as a room lane, with the cores it may run on.
std::vector<std::pair<std::string, std::string>> lane_threads() {
  std::vector<std::pair<std::string, std::string>> lanes;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::string name;
    // A thread that ends after being listed leaves the name empty, and the prefix check then skips
    // it.
    std::getline(std::ifstream(task.path() / "comm"), name);
    if (name.rfind(kLanePrefix, 0) != 0) continue;
    std::ifstream status(task.path() / "status");
    std::string line, allowed;
    // The label is 18 characters long, so the search for the value starts just past its colon.
    while (std::getline(status, line))
      if (line.rfind("Cpus_allowed_list:", 0) == 0) allowed = line.substr(line.find_first_not_of(" \t", 18));
    lanes.emplace_back(name, allowed);
  }
  return lanes;
}

TEST_F(RoomTest, EachLaneOfARunningRoomKeepsToACoreOfItsOwn) {
  const std::vector<int> cores = usable_cores();
  // With fewer than two cores core_for_lane answers nothing, and the dereference below would have
  // no value to read.
  if (cores.size() < 2) GTEST_SKIP() << "needs at least two usable cores";
  ASSERT_TRUE(join("observer"));  // the room serves with its lanes placed

  const auto lanes = lane_threads();
  ASSERT_EQ(lanes.size(), RoomServer::io_threads());
  std::set<std::string> names, kept_to;
  for (const auto& [name, allowed] : lanes) {
    names.insert(name);
    kept_to.insert(allowed);
    const unsigned index = static_cast<unsigned>(std::stoul(name.substr(kLanePrefix.size())));
    // A lane held to one core lists a bare number such as "3"; a range such as "0-3" would fail
    // here.
    EXPECT_EQ(allowed, std::to_string(*core_for_lane(cores, index, static_cast<unsigned>(lanes.size())))) << name;
  }
  EXPECT_EQ(names.size(), lanes.size());
  // Lanes share cores once they outnumber them: three lanes over two cores keep to two distinct
  // ones.
  EXPECT_EQ(kept_to.size(), std::min<std::size_t>(lanes.size(), cores.size()));
}
#endif

}  // namespace
}  // namespace tavrelin::collaboration
