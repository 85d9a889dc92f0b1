#include "platform/ThreadStack.h"

namespace platform {

void giveBackUnusedStack() {}

}  // namespace platform
