#include "camera/CameraTypes.h"

#include "engine/assets/Registry.h"

void RegisterGameCameraTypes(engine::Registry& /*registry*/) {}
