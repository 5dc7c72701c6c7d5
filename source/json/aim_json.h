// JSON forms of the aim records of the engine lots: the aim state, a beam basis {"right", "up", "forward"}
// (read into and written from a projector body's host matrix) and a body rotation (4 rows of 4). Library
// frame: metres, +Z up, radians.
#pragma once

#include <nlohmann/json.hpp>

#include "host/types.h"
#include "math/aim_geometry.h"
#include "math/matrix4x4.h"

namespace cinema {

// "sweep" (number), "inverted" (boolean) and "edge" (3-vector), required, read in this order; valid is set
// from the edge (squared length above 0.25), an input "valid" is not read.
common_ketra::AimState ReadAimStateJson(const nlohmann::json& value);
// {"edge", "inverted", "sweep", "valid"}.
nlohmann::json WriteAimStateJson(const common_ketra::AimState& state);

// "right", "up" and "forward" (required, in this order) as a beam frame, as HostMatrixFromBeamFrame of it.
Matrix ReadBasisJson(const nlohmann::json& value);
// {"forward", "right", "up"} of BeamFrameFromHostMatrix of the matrix.
nlohmann::json WriteBasisJson(const Matrix& body);

// The rotation's right, up and forward columns each multiplied by the identity basis (a component plus 0 plus
// the other two axes' same component times 0), in a matrix with zero translation: a negative zero becomes +0,
// and an infinite or NaN component of one axis turns the same component of the other two into NaN.
common_ketra::Matrix4x4 RotationThroughIdentity(const common_ketra::Matrix4x4& rotation);
// BodyRotationFromHostMatrix of the host rotation, through the identity basis, as 4 rows of 4.
nlohmann::json WriteBodyRotationJson(const Matrix& rotation);

}  // namespace cinema
