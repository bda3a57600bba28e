#include "wine.h"

namespace testsupport {

bool UnderWine() { return false; }

}  // namespace testsupport
