#pragma once

#include "failures.h"
#include "unit1.h"

namespace tabwick {

// Every event reaches its handler through here: not after the program has
// begun to end (the reference lists are gone then), and never letting an
// exception into the event loop.
template <typename Handler> auto handled(Handler handler)
{
    return [handler](auto &&...args) {
        if (Unit1::terminationRequested())
            return;
        runHandler([&] { handler(args...); });
    };
}

} // namespace tabwick
