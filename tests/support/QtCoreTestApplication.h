#pragma once

#include <QCoreApplication>

namespace trv::test {

// The document's queued calls and timers need an application object without windows; the first
// test that asks creates it, for the whole process.
inline void EnsureCoreApplication()
{
    static int argc = 1;
    static char name[] = "trv_tests";
    static char* argv[] = {name, nullptr};
    if (QCoreApplication::instance() == nullptr)
        new QCoreApplication(argc, argv);
}

} // namespace trv::test
