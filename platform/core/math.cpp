/*
 * Scalar, vector, quaternion, colour, bounds and matrix arithmetic for the platform. Angles go in
 * and out in degrees and become radians just around the trigonometric calls. The functions keep no
 * state of their own: SmoothDamp carries its speed in the caller's variable, and
 * Bounds::Encapsulate changes its own object. Rotations meet in a few shared helpers: LookRotation
 * hands its axes to FromBasis, while Slerp and RotateTowards both end in SlerpNear. Matrices are
 * stored column by column, the layout glm uses, so products and inverses are passed to glm by
 * plain copying.
 */
#include "platform/math.h"

#include <algorithm>
#include <cmath>
#include <glm/glm.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <limits>

namespace platform {

// Also works when b is below a: InverseLerp(10, 0, 2.5) is -7.5 / -10 = 0.75. Equal ends have no
// span to divide by and give 0.
float InverseLerp(float a, float b, float v) {
  if (a == b) return 0.0f;
  return Clamp01((v - a) / (b - a));
}

float MoveTowards(float current, float target, float maxDelta) {
  // Landing on the target exactly stops the value from stepping back and forth around it. A
  // negative maxDelta never passes this test, so it moves away from the target.
  if (std::fabs(target - current) <= maxDelta) return target;
  return current + (target > current ? maxDelta : -maxDelta);
}

float Repeat(float t, float length) {
  if (length <= 0.0f) return 0.0f;
  // floor rounds down, so negative input wraps upwards: Repeat(-30, 360) is -30 + 360 = 330. The
  // clamp holds rounding errors inside the range.
  return Clamp(t - std::floor(t / length) * length, 0.0f, length);
}

float PingPong(float t, float length) {
  // One full cycle is up and back, hence twice the length. With length 3, t = 4 gives 3 - |4 - 3|
  // = 2, already on the way down.
  t = Repeat(t, length * 2.0f);
  return length - std::fabs(t - length);
}

float DeltaAngle(float current, float target) {
  // The wrapped difference is in 0..360, and its upper half is the shorter way backwards: from 10
  // to 350 is 340, so -20. An exact half turn stays +180.
  float delta = Repeat(target - current, 360.0f);
  if (delta > 180.0f) delta -= 360.0f;
  return delta;
}

// The result is not wrapped: halfway from 350 to 10 is 360, not 0.
float LerpAngle(float a, float b, float t) { return a + DeltaAngle(a, b) * Clamp01(t); }

float MoveTowardsAngle(float current, float target, float maxDelta) {
  float delta = DeltaAngle(current, target);
  if (-maxDelta < delta && delta < maxDelta) return target;
  // current + delta is the target expressed on the near side of current. From 350 to 10 with a
  // step of 5 this heads for 370 and gives 355, where the raw target would pull backwards.
  return MoveTowards(current, current + delta, maxDelta);
}

bool Approximately(float a, float b) {
  // The tolerance is a millionth of the larger magnitude, 0.001 at 1000. Near zero that would
  // shrink to nothing, so a few float epsilons serve as its floor.
  float scale = std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), std::numeric_limits<float>::epsilon() * 8);
  return std::fabs(b - a) < scale;
}

// A critically damped spring, solved for one step. The caller must keep velocity between calls and
// pass it back unchanged, as it is the only memory of the motion.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime, float maxSpeed) {
  smoothTime = std::max(0.0001f, smoothTime);
  float omega = 2.0f / smoothTime;
  float x = omega * deltaTime;
  float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  float change = current - target;
  float original = target;
  float maxChange = maxSpeed * smoothTime;
  change = Clamp(change, -maxChange, maxChange);
  // When the clamp has shortened the distance, the spring aims at a nearer point. The true target
  // stays in original for the overshoot test.
  target = current - change;
  float temp = (velocity + omega * change) * deltaTime;
  velocity = (velocity - omega * temp) * decay;
  float result = target + (change + temp) * decay;
  // Never overshoot the original target.
  if ((original - current > 0.0f) == (result > original)) {
    result = original;
    // result equals original by now, so the speed becomes 0. The test avoids 0 / 0 when a step of
    // no length finds current already on the target.
    velocity = deltaTime > 0 ? (result - original) / deltaTime : 0.0f;
  }
  return result;
}

float Vector2::magnitude() const { return std::sqrt(x * x + y * y); }

Vector2 Vector2::normalized() const {
  float len = magnitude();
  // Too short a vector has no usable direction and gives the zero vector instead of huge or
  // undefined values. Callers detect that case by its zero length.
  return len > 1e-5f ? Vector2{x / len, y / len} : Vector2{};
}

Vector2 Vector2::Lerp(Vector2 a, Vector2 b, float t) {
  t = Clamp01(t);
  return a + (b - a) * t;
}

Vector2 Vector2::MoveTowards(Vector2 current, Vector2 target, float maxDistance) {
  Vector2 delta = target - current;
  float dist = delta.magnitude();
  // With a negative maxDistance the first test fails even at distance 0, so the second keeps the
  // division below from 0 / 0.
  if (dist <= maxDistance || dist == 0.0f) return target;
  return current + delta / dist * maxDistance;
}

// Equality within a tolerance, so it does not chain: a == b and b == c do not imply a == c. Don't
// build hashing or ordering on it.
bool operator==(Vector2 a, Vector2 b) { return (a - b).sqrMagnitude() < kEqualSqrDistance; }

float Vector3::magnitude() const { return std::sqrt(x * x + y * y + z * z); }

Vector3 Vector3::normalized() const {
  float len = magnitude();
  return len > 1e-5f ? *this * (1.0f / len) : Vector3{};
}

float Vector3::Angle(Vector3 from, Vector3 to) {
  float denominator = std::sqrt(from.sqrMagnitude() * to.sqrMagnitude());
  if (denominator < 1e-15f) return 0.0f;
  // Rounding can put the cosine of parallel vectors just above 1, where acos gives NaN.
  float cosine = Clamp(Dot(from, to) / denominator, -1.0f, 1.0f);
  return std::acos(cosine) * kRad2Deg;
}

float Vector3::SignedAngle(Vector3 from, Vector3 to, Vector3 axis) {
  float angle = Angle(from, to);
  // The axis only chooses the sign. From +X to +Y about +Z the cross product is +Z, so the result
  // is +90; swapped, it is -90.
  return Dot(axis, Cross(from, to)) < 0.0f ? -angle : angle;
}


Vector3 Vector3::MoveTowards(Vector3 current, Vector3 target, float maxDistance) {
  Vector3 delta = target - current;
  float dist = delta.magnitude();
  if (dist <= maxDistance || dist == 0.0f) return target;
  return current + delta / dist * maxDistance;
}

Vector3 Vector3::Project(Vector3 v, Vector3 onNormal) {
  float sqr = onNormal.sqrMagnitude();
  if (sqr < 1e-15f) return zero();
  // Dividing by the squared length lets onNormal have any length: (3, 4, 0) onto (2, 0, 0) is 6 /
  // 4 = 1.5 times it, (3, 0, 0).
  return onNormal * (Dot(v, onNormal) / sqr);
}

// A normal too short to project on takes nothing away, so v comes back unchanged.
Vector3 Vector3::ProjectOnPlane(Vector3 v, Vector3 planeNormal) { return v - Project(v, planeNormal); }

Vector3 Vector3::Reflect(Vector3 direction, Vector3 normal) {
  // Needs a unit normal, since nothing here divides by its length. (1, -1, 0) off (0, 1, 0)
  // becomes (1, 1, 0).
  return direction - normal * (2.0f * Dot(normal, direction));
}

Vector3 Vector3::ClampMagnitude(Vector3 v, float maxLength) {
  float sqr = v.sqrMagnitude();
  // Comparing squares saves the root for vectors already short enough, and it also returns the
  // zero vector before the division.
  if (sqr <= maxLength * maxLength) return v;
  return v / std::sqrt(sqr) * maxLength;
}

Vector3 Vector3::Min(Vector3 a, Vector3 b) { return {std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)}; }
Vector3 Vector3::Max(Vector3 a, Vector3 b) { return {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)}; }

bool operator==(Vector3 a, Vector3 b) { return (a - b).sqrMagnitude() < kEqualSqrDistance; }

// The product applies b first, then a, so a parent's rotation goes on the left.
Quaternion operator*(Quaternion a, Quaternion b) {
  return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
          a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

Vector3 operator*(Quaternion q, Vector3 v) {
  // v + 2w(u x v) + 2u x (u x v), u the vector part.
  Vector3 u{q.x, q.y, q.z};
  // Holds 2(u x v), which both remaining terms need. The short form is valid only for a unit
  // quaternion.
  Vector3 t = Vector3::Cross(u, v) * 2.0f;
  return v + t * q.w + Vector3::Cross(u, t);
}

// q and -q are the same rotation, hence the absolute value. For unit quaternions the tolerance
// comes to about 0.16 degrees of turn.
bool operator==(Quaternion a, Quaternion b) { return std::fabs(Quaternion::Dot(a, b)) > 1.0f - 1e-6f; }

Quaternion Quaternion::Euler(float x, float y, float z) {
  auto axis = [](float degrees, int which) {
    float half = degrees * kDeg2Rad * 0.5f;
    Quaternion q{0, 0, 0, std::cos(half)};
    (which == 0 ? q.x : which == 1 ? q.y : q.z) = std::sin(half);
    return q;
  };
  // Turns about z first, then x, then y. eulerAngles takes a rotation apart in this same order, so
  // the two must change together.
  return axis(y, 1) * axis(x, 0) * axis(z, 2);
}

Quaternion Quaternion::AngleAxis(float degrees, Vector3 axis) {
  Vector3 n = axis.normalized();
  if (n.sqrMagnitude() == 0.0f) return identity();
  float half = degrees * kDeg2Rad * 0.5f;
  float s = std::sin(half);
  return {n.x * s, n.y * s, n.z * s, std::cos(half)};
}

namespace {

// Rotation with the given matrix columns (images of +X, +Y, +Z).
Quaternion FromBasis(Vector3 right, Vector3 up, Vector3 forward) {
  float m00 = right.x, m01 = up.x, m02 = forward.x;
  float m10 = right.y, m11 = up.y, m12 = forward.y;
  float m20 = right.z, m21 = up.z, m22 = forward.z;
  float trace = m00 + m11 + m22;
  Quaternion q;
  // Each case takes the root for a component known to be large, where s is four times that
  // component, so the divisions stay well away from zero. A half turn about y has diagonal -1, 1,
  // -1: the third case gives s = 4 and q = (0, 1, 0, 0).
  if (trace > 0.0f) {
    float s = std::sqrt(trace + 1.0f) * 2.0f;
    q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
  } else if (m00 > m11 && m00 > m22) {
    float s = std::sqrt(1.0f + m00 - m11 - m22) * 2.0f;
    q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
  } else if (m11 > m22) {
    float s = std::sqrt(1.0f + m11 - m00 - m22) * 2.0f;
    q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
  } else {
    float s = std::sqrt(1.0f + m22 - m00 - m11) * 2.0f;
    q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
  }
  return q.normalized();
}

float Wrap360(float degrees) {
  float r = std::fmod(degrees, 360.0f);
  // fmod keeps the sign of its input: -30 stays -30 and becomes 330 here.
  if (r < 0.0f) r += 360.0f;
  if (r >= 360.0f) r -= 360.0f;  // fmod of a tiny negative can round up to 360
  return r;
}

}  // namespace

Quaternion Quaternion::LookRotation(Vector3 forward, Vector3 up) {
  Vector3 f = forward.normalized();
  if (f.sqrMagnitude() == 0.0f) return identity();
  if (f.y == 0.0f && up.x == 0.0f && up.y == 1.0f && up.z == 0.0f) {
    // A turn about y alone, as walkers face every frame: the half angle without the basis,
    // signed as the basis would give it, and of unit length as f is.
    if (f.z > -0.5f) {
      // f.z is the cosine of the turn, so this is the cosine of its half, at least 0.5 here.
      // Facing +X gives c = 0.707 and y = 1 / 1.414 = 0.707, a quarter turn.
      const float c = std::sqrt((1.0f + f.z) * 0.5f);
      return Quaternion{0, f.x / (2.0f * c), 0, c};
    }
    // Near a half turn c would approach 0, so this side divides by the sine of the half angle, at
    // least 0.866, and w carries the sign.
    const float s = std::sqrt((1.0f - f.z) * 0.5f);
    return Quaternion{0, s, 0, f.x / (2.0f * s)};
  }
  Vector3 r = Vector3::Cross(up, f);
  if (r.sqrMagnitude() < 1e-12f) {
    // Up is parallel to forward: any perpendicular will do, pick one deterministically.
    r = Vector3::Cross(std::fabs(f.y) < 0.99f ? Vector3::up() : Vector3::right(), f);
  }
  r = r.normalized();
  // Recomputed from the two unit axes, so the caller's up need be neither of unit length nor
  // square to forward.
  Vector3 u = Vector3::Cross(f, r);
  return FromBasis(r, u, f);
}

Quaternion Quaternion::FromToRotation(Vector3 from, Vector3 to) {
  Vector3 a = from.normalized(), b = to.normalized();
  float d = Vector3::Dot(a, b);
  if (d > 1.0f - 1e-6f) return identity();
  if (d < -1.0f + 1e-6f) {
    // For opposite directions the cross product vanishes and fixes no axis. Any axis square to a
    // will do; the second choice serves when a lies along x.
    Vector3 axis = Vector3::Cross(Vector3::right(), a);
    if (axis.sqrMagnitude() < 1e-6f) axis = Vector3::Cross(Vector3::up(), a);
    return AngleAxis(180.0f, axis);
  }
  Vector3 c = Vector3::Cross(a, b);
  // The parts are sin and 1 + cos of the full angle, which normalizing turns into sin and cos of
  // the half. At 90 degrees both are 1, giving 0.707 each. A zero input vector ends as identity.
  return Quaternion{c.x, c.y, c.z, 1.0f + d}.normalized();
}

Quaternion Quaternion::normalized() const {
  float len = std::sqrt(x * x + y * y + z * z + w * w);
  if (len < 1e-12f) return identity();
  const float inverse = 1.0f / len;
  return {x * inverse, y * inverse, z * inverse, w * inverse};
}

Quaternion Quaternion::Lerp(Quaternion a, Quaternion b, float t) {
  t = Clamp01(t);
  // Negating b keeps its rotation but brings it to the same side as a, so the blend takes the
  // shorter way.
  if (Dot(a, b) < 0.0f) b = {-b.x, -b.y, -b.z, -b.w};
  return Quaternion{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t}
      .normalized();
}

namespace {
// Slerp from a to b, given cos(theta) = Dot(a, b) >= 0, with theta its angle when known.
Quaternion SlerpNear(Quaternion a, Quaternion b, float cosine, float theta, float t) {
  // For nearly equal rotations s approaches 0 and the weights would lose their digits. The
  // straight blend is as good there and ignores theta, so Slerp may pass 0 for it.
  if (cosine > 0.9995f) return Quaternion::Lerp(a, b, t);
  const float s = std::sqrt(std::max(1.0f - cosine * cosine, 0.0f));
  const float wa = std::sin((1.0f - t) * theta) / s;
  const float wb = std::sin(t * theta) / s;
  return Quaternion{a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb}.normalized();
}
}  // namespace

Quaternion Quaternion::Slerp(Quaternion a, Quaternion b, float t) {
  t = Clamp01(t);
  float cosine = Dot(a, b);
  if (cosine < 0.0f) {
    b = {-b.x, -b.y, -b.z, -b.w};
    cosine = -cosine;
  }
  cosine = std::min(cosine, 1.0f);
  return SlerpNear(a, b, cosine, cosine > 0.9995f ? 0.0f : std::acos(cosine), t);
}

float Quaternion::Angle(Quaternion a, Quaternion b) {
  float d = std::min(std::fabs(Dot(a, b)), 1.0f);
  return d > 1.0f - 1e-6f ? 0.0f : std::acos(d) * 2.0f * kRad2Deg;
}

Quaternion Quaternion::RotateTowards(Quaternion from, Quaternion to, float maxDegrees) {
  // Angle and Slerp in one, so that the angle is taken once.
  float cosine = std::min(Dot(from, to), 1.0f);
  // Besides snapping to the goal, this keeps angle above 0 for the division at the end.
  if (std::fabs(cosine) > 1.0f - 1e-6f) return to;
  const Quaternion near = cosine < 0.0f ? Quaternion{-to.x, -to.y, -to.z, -to.w} : to;
  cosine = std::fabs(cosine);
  const float theta = std::acos(cosine);
  const float angle = theta * 2.0f * kRad2Deg;
  // With 90 degrees between them and a limit of 30, t is 1/3. A larger limit clamps to the goal, a
  // negative one to no movement.
  return SlerpNear(from, near, cosine, theta, Clamp01(maxDegrees / angle));
}

Vector3 Quaternion::eulerAngles() const {
  // Matrix entries of q (column vectors): M = Ry * Rx * Rz, in double so that the small
  // entries near the pole keep their digits.
  double qx = x, qy = y, qz = z, qw = w;
  double m02 = 2 * (qx * qz + qw * qy), m12 = 2 * (qy * qz - qw * qx), m22 = 1 - 2 * (qx * qx + qy * qy);
  double m10 = 2 * (qx * qy + qw * qz), m11 = 1 - 2 * (qx * qx + qz * qz);
  double m00 = 1 - 2 * (qy * qy + qz * qz), m20 = 2 * (qx * qz - qw * qy);
  double cx = std::sqrt(m02 * m02 + m22 * m22);  // cos x, never negative
  // cx is not negative, so x lies in -90..90 before wrapping; -30 is reported as 330.
  double ex = std::atan2(-m12, cx);
  double ey, ez;
  // y and z come from entries scaled by cos x, which a float quaternion gives to about 1e-7:
  // their error grows as cos x shrinks. Only below this, where folding z into y costs less
  // than that, does the lock branch take over (x within 0.02 degrees of the pole).
  constexpr double kLockCosine = 3e-4;
  if (cx > kLockCosine) {
    ey = std::atan2(m02, m22);
    ez = std::atan2(m10, m11);
  } else {
    // At the pole y and z turn about the same line and only their combination is defined, so z is
    // set to 0 and y takes the whole turn.
    ey = std::atan2(-m20, m00);
    ez = 0.0;
  }
  return {Wrap360(static_cast<float>(ex) * kRad2Deg), Wrap360(static_cast<float>(ey) * kRad2Deg),
          Wrap360(static_cast<float>(ez) * kRad2Deg)};
}

Color Color::Lerp(Color a, Color b, float t) {
  t = Clamp01(t);
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

bool operator==(Color a, Color b) {
  float dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b, da = a.a - b.a;
  return dr * dr + dg * dg + db * db + da * da < kEqualSqrDistance;
}

bool Bounds::Contains(Vector3 p) const {
  Vector3 lo = min(), hi = max();
  // Points on the faces count as inside.
  return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z && p.z <= hi.z;
}

void Bounds::Encapsulate(Vector3 p) { *this = FromMinMax(Vector3::Min(min(), p), Vector3::Max(max(), p)); }

// Stores the midpoint and half the size: corners (0, 0, 0) and (2, 4, 6) give (1, 2, 3) for both.
// No part of lo may exceed that of hi, or the half size turns negative.
Bounds Bounds::FromMinMax(Vector3 lo, Vector3 hi) { return {(lo + hi) * 0.5f, (hi - lo) * 0.5f}; }

namespace {
glm::mat4 ToGlm(const Matrix4x4& a) { return glm::make_mat4(a.m); }
Matrix4x4 FromGlm(const glm::mat4& g) {
  Matrix4x4 r;
  const float* p = glm::value_ptr(g);
  std::copy(p, p + 16, r.m);
  return r;
}
}  // namespace

Matrix4x4 Matrix4x4::TRS(Vector3 t, Quaternion q, Vector3 s) {
  // Each column is the image of one scaled axis, so a point is scaled, then rotated, then moved by
  // t in the last column.
  Vector3 cx = q * Vector3{s.x, 0, 0}, cy = q * Vector3{0, s.y, 0}, cz = q * Vector3{0, 0, s.z};
  Matrix4x4 r;
  r.m[0] = cx.x, r.m[1] = cx.y, r.m[2] = cx.z, r.m[3] = 0;
  r.m[4] = cy.x, r.m[5] = cy.y, r.m[6] = cy.z, r.m[7] = 0;
  r.m[8] = cz.x, r.m[9] = cz.y, r.m[10] = cz.z, r.m[11] = 0;
  r.m[12] = t.x, r.m[13] = t.y, r.m[14] = t.z, r.m[15] = 1;
  return r;
}

Matrix4x4 Matrix4x4::Perspective(float fovY, float aspect, float n, float f) {
  // Camera looks down +Z; clip w = +z.
  float cot = 1.0f / std::tan(fovY * kDeg2Rad * 0.5f);
  Matrix4x4 r;
  std::fill(r.m, r.m + 16, 0.0f);
  r.at(0, 0) = cot / aspect;
  r.at(1, 1) = cot;
  // After the divide by w these two terms put the near plane at -1 and the far plane at +1. With n
  // = 1 and f = 3 they are 2 and -3: z = 1 gives -1 / 1, z = 3 gives 3 / 3. n and f must differ.
  r.at(2, 2) = (f + n) / (f - n);
  r.at(2, 3) = -2.0f * f * n / (f - n);
  r.at(3, 2) = 1.0f;
  return r;
}

// The matrix must be invertible; a TRS with a zero scale on some axis is not.
Matrix4x4 Matrix4x4::inverse() const { return FromGlm(glm::inverse(ToGlm(*this))); }

Vector4 Matrix4x4::Multiply(Vector4 v) const {
  return {at(0, 0) * v.x + at(0, 1) * v.y + at(0, 2) * v.z + at(0, 3) * v.w,
          at(1, 0) * v.x + at(1, 1) * v.y + at(1, 2) * v.z + at(1, 3) * v.w,
          at(2, 0) * v.x + at(2, 1) * v.y + at(2, 2) * v.z + at(2, 3) * v.w,
          at(3, 0) * v.x + at(3, 1) * v.y + at(3, 2) * v.z + at(3, 3) * v.w};
}

Vector3 Matrix4x4::MultiplyPoint(Vector3 p) const {
  Vector4 r = Multiply({p.x, p.y, p.z, 1.0f});
  // Divides out perspective. A point with w = 0 has no finite image, and its undivided coordinates
  // are returned.
  float w = r.w != 0.0f ? r.w : 1.0f;
  return {r.x / w, r.y / w, r.z / w};
}

Vector3 Matrix4x4::MultiplyVector(Vector3 v) const {
  // w = 0 leaves out the translation, as suits directions and offsets.
  Vector4 r = Multiply({v.x, v.y, v.z, 0.0f});
  return {r.x, r.y, r.z};
}

Matrix4x4 operator*(const Matrix4x4& a, const Matrix4x4& b) { return FromGlm(ToGlm(a) * ToGlm(b)); }

}  // namespace platform
