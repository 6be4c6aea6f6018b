#pragma once

#include <QCoreApplication>

#include <cstdlib>
#include <memory>

// What every fuzz target needs: a failed property ends the run where
// libFuzzer sees it, and code that posts events or asks for the application
// finds one.
namespace fuzzcheck {

inline void require(bool condition)
{
    if (!condition)
        std::abort();
}

// The application for the life of the process, made on the first call.
inline void ensureCoreApplication()
{
    static int argc = 1;
    static char name[] = "fuzz";
    static char *argv[] = { name, nullptr };
    static const std::unique_ptr<QCoreApplication> application
        = std::make_unique<QCoreApplication>(argc, argv);
}

} // namespace fuzzcheck
