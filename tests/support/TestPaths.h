#pragma once

// Folders and scripts of this checkout and its build folder that the tests read. They are
// written into one generated file per build folder (TestPaths.cpp.in) instead of onto every test
// file's compile line, so nothing on that line names the checkout.

#include <string>

namespace trv::test {

// The program folder of the build: the executables and the bundled configuration.
const std::string& ProgramDir();
// tests/data of the checkout.
const std::string& TestDataDir();
// The script that starts and stops the loopback peers (NetPeers.h).
const std::string& NetPeersScript();
// The shared evaluation data (osm/, solomon/, homberger/); tests skip what is missing there.
const std::string& EvalDir();

} // namespace trv::test
