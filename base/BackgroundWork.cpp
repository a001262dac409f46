/*
 * Counts work in flight: begin raises the count, and the token's last copy lowers it.
 */
#include "base/BackgroundWork.h"

#include <atomic>

namespace {
std::atomic<int> inFlight{0};
}

BackgroundWork::Token BackgroundWork::begin()
{
    ++inFlight;
    return Token(nullptr, [](void *) { --inFlight; });
}

int BackgroundWork::pending()
{
    return inFlight.load();
}
