/*
 * Holds the one stream behind Random's static calls, built on first use.
 */
#include "engine/random.h"

namespace Engine {

RandomStream& Random::Stream() {
  static RandomStream stream;
  return stream;
}

}  // namespace Engine
