// The fixed scene the report builder's self checks run on: seven views and four projectors, two of them rigs
// of two machines with their own lens shifts and landing values. Built from constants; no document needed.
#pragma once

#include "report/rb_model.h"

namespace cinema {

RbSceneData MakeFixtureScene();

}  // namespace cinema
