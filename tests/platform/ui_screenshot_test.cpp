// Draws a settings panel in a real window (a virtual display when there is no other) and checks
// the picture where the panel, the toggle, the slider and the text should be.


#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/camera.h"
#include "platform/gl/ui_draw.h"
#include "platform/ui.h"
#include "platform/window.h"
#include "tests/platform/screen_picture.h"
#include "tests/platform/virtual_display.h"

namespace platform {
namespace {

MATCHER_P(Near, colour, "") {
  return std::abs(arg.r - colour.r) < 0.04f && std::abs(arg.g - colour.g) < 0.04f && std::abs(arg.b - colour.b) < 0.04f;
}

class UiScreenshotTest : public test::DrawingTest {
 protected:
  UiScreenshotTest() : DrawingTest("SLING_UI_SCREENSHOT") {}

  // A box by its anchors in the parent, inset by the given margins (canvas units).
  GameObject& Box(const char* name, Transform& parent, Vector2 anchorMin, Vector2 anchorMax, Vector2 offset,
                  Vector2 size, Color color) {
    GameObject& o = engine.scene().CreateObject(name, &parent);
    o.layer = 5;
    auto& rect = o.AddComponent<UiRect>();
    rect.SetAnchors(anchorMin, anchorMax);
    rect.anchoredPosition = offset;
    rect.sizeDelta = size;
    o.AddComponent<UiImage>().color = color;
    return o;
  }
};

TEST_F(UiScreenshotTest, PanelWithTextToggleAndSliderIsDrawnOverTheView) {
  const Color panelColour{0.15f, 0.18f, 0.25f, 1}, boxColour{0.9f, 0.9f, 0.9f, 1}, checkColour{0.1f, 0.7f, 0.3f, 1},
      barColour{0.35f, 0.35f, 0.4f, 1}, fillColour{0.95f, 0.6f, 0.1f, 1};
  const Color sky{0.2f, 0.3f, 0.5f, 1};
  engine.scene().CreateObject("Main Camera").AddComponent<Camera>().backgroundColor = sky;
  GameObject& root = engine.scene().CreateObject("UI");
  root.AddComponent<Canvas>().referenceResolution = {1080, 1920};
  GameObject& panel = Box("Settings", root.transform(), {0.1f, 0.3f}, {0.9f, 0.7f}, {}, {}, panelColour);

  GameObject& title = engine.scene().CreateObject("Title", &panel.transform());
  auto& titleRect = title.AddComponent<UiRect>();
  titleRect.SetAnchors({0, 1}, {1, 1});
  titleRect.pivot = {0.5f, 1};
  titleRect.anchoredPosition = {0, -40};
  titleRect.sizeDelta = {-80, 100};
  auto& text = title.AddComponent<UiText>();
  text.text = "SENSITIVITY 1.50";
  text.fontSize = 72;
  text.alignment = TextAlignment::MiddleCenter;

  GameObject& toggleBox = Box("Vibration", panel.transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 40}, {120, 120},
                              boxColour);
  auto& toggle = toggleBox.AddComponent<UiToggle>();
  GameObject& check = Box("Check", toggleBox.transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {}, {80, 80}, checkColour);
  toggle.graphic = check.GetComponent<UiImage>();

  GameObject& bar = Box("Sensitivity", panel.transform(), {0.1f, 0.15f}, {0.9f, 0.15f}, {}, {0, 40}, barColour);
  auto& slider = bar.AddComponent<UiSlider>();
  GameObject& fill = Box("Fill", bar.transform(), {0, 0}, {0, 1}, {}, {}, fillColour);
  slider.fillRect = fill.GetComponent<UiRect>();
  slider.minValue = 0.1f;
  slider.maxValue = 2.9f;
  slider.SetValue(1.5f);  // half way
  toggle.SetIsOn(true);

  engine.Service<UiOverlay>();
  test::Picture picture = Draw(3);
  ASSERT_FALSE(picture.rgb.empty()) << "no picture at " << path;
  auto centre = [](GameObject& o) { return o.GetComponent<UiRect>()->screenRect().center(); };
  ScreenRect barBox = bar.GetComponent<UiRect>()->screenRect();
  ScreenRect panelBox = panel.GetComponent<UiRect>()->screenRect();
  EXPECT_THAT(picture.At(panelBox.min + Vector2{4, 4}), Near(panelColour));
  EXPECT_THAT(picture.At(centre(check)), Near(checkColour));
  EXPECT_THAT(picture.At(centre(toggleBox) + Vector2{25, 25}), Near(boxColour));
  EXPECT_THAT(picture.At(Vector2{barBox.min.x + barBox.size().x * 0.25f, barBox.center().y}), Near(fillColour));
  EXPECT_THAT(picture.At(Vector2{barBox.min.x + barBox.size().x * 0.75f, barBox.center().y}), Near(barColour));
  EXPECT_THAT(picture.At({2, 2}), Near(sky));  // the 3D view around the panel

  // The text: light glyph pixels on the panel, centred in the title's box.
  ScreenRect titleBox = titleRect.screenRect();
  int lit = 0, litLeft = 0;
  for (float y = titleBox.min.y; y < titleBox.max.y; ++y)
    for (float x = titleBox.min.x; x < titleBox.max.x; ++x)
      if (picture.At({x, y}).r > 0.6f) {
        ++lit;
        litLeft += x < titleBox.center().x;
      }
  EXPECT_GT(lit, 300) << "no text drawn";
  EXPECT_NEAR(static_cast<float>(litLeft) / static_cast<float>(std::max(lit, 1)), 0.5f, 0.15f) << "text not centred";

  // A second window has a context of its own: the interface makes its drawing anew there.
  picture = Draw(1);
  ASSERT_FALSE(picture.rgb.empty()) << "no picture at " << path;
  EXPECT_THAT(picture.At(centre(check)), Near(checkColour));
}

}  // namespace
}  // namespace platform
