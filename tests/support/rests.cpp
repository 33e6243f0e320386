// Every call of Allegro's rest made by the game in the test binary (it is
// linked with --wrap=rest) comes here first.
#include "drive.h"

namespace {

std::atomic<long> finished{0};
std::atomic<rest_step> step{nullptr};

}  // namespace

extern "C" void __real_rest(unsigned int ms);
extern "C" void __wrap_rest(unsigned int ms)
{
    rest_step s = step.load();
    __real_rest(s ? s(ms) : ms);
    finished++;
}

long rests_done()
{
    return finished.load();
}

void on_each_rest(rest_step s)
{
    step = s;
}
