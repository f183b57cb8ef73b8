#pragma once

#include <QApplication>

#include <cstdlib>

namespace trv::bench {

// Widgets need an application object; the first benchmark that asks creates it, offscreen, for
// the whole process.
inline void EnsureApplication()
{
    static int argc = 1;
    static char name[] = "trv_bench";
    static char* argv[] = {name, nullptr};
    if (QApplication::instance() == nullptr) {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        new QApplication(argc, argv);
    }
}

} // namespace trv::bench
