/*
 * Fixes how a Curve is evaluated, how it orders its keys and how it is read from data. A key is
 * written as time, value, in-tangent and out-tangent, and evaluation uses the two keys around the
 * time asked for. The decoding tests build data values in memory with two small helpers and
 * collect the errors in a recording context, so no files are involved.
 */
#include "platform/curve.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/platform/recording_context.h"

namespace {

using platform::Curve;
using platform::DataValue;
using platform::Keyframe;

TEST(CurveTest, EvaluatesHermiteSegmentsBetweenKeys) {
  struct Case {
    const char* name;
    std::vector<Keyframe> keys;
    float time;
    float expected;
  };
  // In the first case the weight is 3 * 0.25^2 - 2 * 0.25^3 = 0.15625. In the third, time 2 is
  // half way between the keys, so the values give (2 + 4) / 2 = 3 and the out-tangent adds 0.125 *
  // 1 * 2 = 0.25.
  const Case cases[] = {
      {"flat tangents ease in and out", {{0, 0, 0, 0}, {1, 1, 0, 0}}, 0.25f, 0.15625f},
      {"tangents along the chord are a line", {{0, 0, 0, 1}, {1, 1, 1, 0}}, 0.25f, 0.25f},
      // Tangents are per second: over a 2 s segment the out-tangent 1 weighs 2.
      {"tangents scale with the segment length", {{1, 2, 0, 1}, {3, 4, 0, 0}}, 2.0f, 3.25f},
      {"the segment holding the time is used", {{0, 0, 0, 0}, {1, 1, 0, 0}, {2, 0, 0, 0}}, 1.25f, 0.84375f},
      {"exactly on an inner key", {{0, 0, 0, 0}, {1, 1, 0, 0}, {2, 0, 0, 0}}, 1.0f, 1.0f},
      {"an infinite tangent holds the value", {{0, 3, 0, INFINITY}, {1, 5, 0, 0}}, 0.9f, 3.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(Curve(c.keys).Evaluate(c.time), c.expected, 1e-5f);
  }
}

TEST(CurveTest, HoldsTheEndValuesOutsideItsKeys) {
  // The steep tangents of 7 would show at once if the curve went on along its slope beyond the
  // keys.
  Curve curve({{0.5f, 2, 7, 7}, {1.5f, -1, 7, 7}});
  EXPECT_EQ(curve.Evaluate(-3), 2);
  EXPECT_EQ(curve.Evaluate(0.5f), 2);
  EXPECT_EQ(curve.Evaluate(1.5f), -1);
  EXPECT_EQ(curve.Evaluate(100), -1);
  // Every ordered comparison with NaN is false, so a plain range check does not catch it; the rule
  // is to return the first value.
  EXPECT_EQ(curve.Evaluate(NAN), 2);
  EXPECT_EQ(curve.lastKeyTime(), 1.5f);
}

TEST(CurveTest, OneKeyIsAConstantAndNoKeyIsZero) {
  Curve one({{1, 3, 5, 5}});
  for (float t : {-5.0f, 1.0f, 10.0f}) EXPECT_EQ(one.Evaluate(t), 3);
  EXPECT_EQ(one.lastKeyTime(), 1);

  Curve none;
  for (float t : {-5.0f, 0.0f, 10.0f}) EXPECT_EQ(none.Evaluate(t), 0);
  EXPECT_EQ(none.lastKeyTime(), 0);
  EXPECT_EQ(none.keyCount(), 0);
}

TEST(CurveTest, KeepsKeysInTimeOrder) {
  // Given out of order on purpose: the constructor has to sort, and AddKey has to insert between
  // existing keys.
  Curve curve({{2, 1, 0, 0}, {0, 0, 0, 0}});
  curve.AddKey({1, 5, 0, 0});
  ASSERT_EQ(curve.keyCount(), 3);
  EXPECT_EQ(curve.keys()[0].time, 0);
  EXPECT_EQ(curve.keys()[1].value, 5);
  EXPECT_EQ(curve.lastKeyTime(), 2);
  EXPECT_EQ(curve.Evaluate(1), 5);
}

DataValue Numbers(std::initializer_list<double> values) {
  std::vector<DataValue> items;
  for (double v : values) items.push_back(DataValue::Number(v));
  return DataValue::Array(std::move(items));
}

DataValue CurveData(std::vector<DataValue> keys) {
  return DataValue::Object({{"keys", DataValue::Array(std::move(keys))}});
}

TEST(CurveTest, DecodesFromDataFiles) {
  test::RecordingContext ctx;
  Curve curve;
  // A key may have four numbers or just two; with two, both tangents are zero.
  ASSERT_TRUE(platform::Codec<Curve>::Decode(CurveData({Numbers({2, 1, 0.5, 0}), Numbers({0, 0})}), curve, ctx));
  EXPECT_TRUE(ctx.errors.empty());
  ASSERT_EQ(curve.keyCount(), 2);
  EXPECT_EQ(curve.keys()[0].time, 0);  // sorted
  EXPECT_EQ(curve.keys()[0].outTangent, 0);
  EXPECT_EQ(curve.keys()[1].inTangent, 0.5f);
  EXPECT_EQ(curve.lastKeyTime(), 2);
}

TEST(CurveTest, ReportsBrokenCurveDataAndKeepsTheOldCurve) {
  struct Case {
    const char* name;
    DataValue data;
    const char* message;
  };
  const Case cases[] = {
      {"not an object", Numbers({0, 1}), "expected an object"},
      {"unknown field", DataValue::Object({{"points", DataValue::Array({})}}), "a curve has no field 'points'"},
      {"keys not a list", DataValue::Object({{"keys", DataValue::Number(1)}}), "expected a list"},
      {"three numbers", CurveData({Numbers({0, 1, 2})}), "found 3 numbers"},
      {"a text in a key", CurveData({DataValue::Array({DataValue::Number(0), DataValue::String("one")})}),
       "expected a number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::RecordingContext ctx;
    // A constant 7 to begin with. A decoder that cleared the curve before it failed would leave
    // one that evaluates to 0.
    Curve curve({{0, 7, 0, 0}});
    EXPECT_FALSE(platform::Codec<Curve>::Decode(c.data, curve, ctx));
    ASSERT_EQ(ctx.errors.size(), 1u);
    EXPECT_NE(ctx.errors[0].find(c.message), std::string::npos) << ctx.errors[0];
    EXPECT_EQ(curve.Evaluate(0), 7);
  }
}

}  // namespace
