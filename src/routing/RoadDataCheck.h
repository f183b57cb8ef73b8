#pragma once

#include <string>
#include <string_view>

// Road data checked beyond the sizes of their files before the road-network library maps them:
// damaged bytes inside a file of the right size would crash the library at its first route.

// Walks the four files of a routing database (their whole contents): every node's first segment,
// every segment's nodes, next segment and way, every way's name and every turn relation's
// segments and node must lie inside their files, and each node's first segment must touch it.
// False, with what is wrong in `reason`, otherwise.
bool WalkRoadData(std::string_view nodes, std::string_view segments, std::string_view ways,
                  std::string_view relations, std::string& reason);

// Whether the routing database in `folder` is sound: the walk above, then a first route by the
// library, in a child process so that damaged data cannot bring the program down. The child
// also takes the digest of the files' whole contents; a sound verdict is kept under it, in this
// process and in the folder's Roads.ini, so a folder whose contents stay is hashed, not walked,
// again, and any change of a byte (whatever the files' sizes and times say) is walked. False with
// a message naming the folder as damaged; the files' sizes must have been checked first
// (CheckRoadDataFolder).
bool CheckRoadDataSound(const std::string& folder, std::string& error);

// Forgets the verdicts this process keeps (tests).
void ForgetRoadDataVerdicts();
