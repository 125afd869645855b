#include "WindowOpeners.h"

namespace {

// Every window that is built adds its opener here.
TWindowOpeners MakeOpeners()
{
    TWindowOpeners openers;
    return openers;
}

} // namespace

TWindowOpeners &WindowOpeners()
{
    static TWindowOpeners openers = MakeOpeners();
    return openers;
}
