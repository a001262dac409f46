// Work handed to another thread (the record's, the claims') whose answer is still to come. A
// test on a virtual clock lets its virtual time jump ahead only once no such answer is awaited,
// as real time would not pass while the answer comes.
#pragma once

#include <memory>

namespace BackgroundWork {
// Held by the work and its answer: the work has ended when the last copy goes (the answer
// given, or dropped because whoever asked is gone).
using Token = std::shared_ptr<void>;
Token begin();
// Work begun and not yet ended, in this process.
int pending();
}
