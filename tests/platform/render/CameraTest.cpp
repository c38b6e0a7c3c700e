// The orthographic camera's mapping between world and picture pixels.
#include <gtest/gtest.h>

#include "platform/core/Engine.h"
#include "platform/render/Camera.h"

namespace orb {
namespace {

// Checks the camera's mapping in both directions against pixel positions worked out by hand, then
// its half extents and the choice of main camera. Each case places a camera, maps a world point to
// the picture and maps the expected pixel back. Picture y runs down while world y runs up, so a
// point one unit below the camera at 160 pixels per unit lands 160 pixels further down.
struct MappingCase {
  glm::vec2 viewport;
  float size;
  glm::vec2 cameraPos;
  glm::vec3 world;
  glm::vec2 screen;
};

class CameraMapping : public ::testing::TestWithParam<MappingCase> {};

TEST_P(CameraMapping, WorldToScreenAndBack) {
  const MappingCase& c = GetParam();
  Engine engine;
  auto& cam = engine.CreateObject("cam").AddComponent<Camera>();
  cam.orthographicSize = c.size;
  cam.transform().SetLocalPosition({c.cameraPos, -10.0f});
  const glm::vec2 s = cam.WorldToScreen(c.world, c.viewport);
  EXPECT_NEAR(s.x, c.screen.x, 1e-3f);
  EXPECT_NEAR(s.y, c.screen.y, 1e-3f);
  // Starts from the expected pixel rather than from s, so an error in WorldToScreen can't cancel
  // out one here.
  const glm::vec3 back = cam.ScreenToWorld(c.screen, c.viewport);
  EXPECT_NEAR(back.x, c.world.x, 1e-4f);
  EXPECT_NEAR(back.y, c.world.y, 1e-4f);
}

// Half-height 5 at 1600x900 (16:9) shows x in [-8.89, 8.89]; at 900x1600
// (portrait) x in [-2.81, 2.81] and the same y range, at 160 pixels per unit.
INSTANTIATE_TEST_SUITE_P(
    TwoAspects, CameraMapping,
    ::testing::Values(MappingCase{{1600, 900}, 5, {0, 0}, {0, 0, 0}, {800, 450}},
                      MappingCase{{1600, 900}, 5, {0, 0}, {0, 5, 0}, {800, 0}},
                      MappingCase{{1600, 900}, 5, {0, 0}, {-80.0f / 9.0f, -5, 0}, {0, 900}},
                      MappingCase{{1600, 900}, 37, {100, -20}, {100 + 37, -20, 0}, {800 + 450, 450}},
                      MappingCase{{900, 1600}, 5, {0, 0}, {0, 5, 0}, {450, 0}},
                      MappingCase{{900, 1600}, 5, {0, 0}, {45.0f / 16.0f, 0, 0}, {900, 800}},
                      MappingCase{{900, 1600}, 5, {3, 4}, {4, 3, 0}, {450 + 160, 800 + 160}}),
    [](const auto& info) {
      // The index keeps the names unique, as GoogleTest requires: Landscape0 to Landscape3, then
      // Portrait4 to Portrait6.
      return (info.param.viewport.x > info.param.viewport.y ? "Landscape" : "Portrait") + std::to_string(info.index);
    });

TEST(Camera, HalfExtentsFollowTheAspectAndMainSkipsInactiveCameras) {
  Engine engine;
  auto& off = engine.CreateObject("off").AddComponent<Camera>();
  // Created first but inactive, so main must pass over it to reach the second camera.
  off.gameObject().SetActive(false);
  auto& on = engine.CreateObject("on").AddComponent<Camera>();
  on.orthographicSize = 37.0f;
  EXPECT_EQ(Camera::main(), &on);
  const glm::vec2 wide = on.HalfExtents({1920, 1080});
  // The height stays at orthographicSize and the width follows the aspect: about 65.8 here, and
  // 20.8 in portrait.
  EXPECT_NEAR(wide.x, 37.0f * 16.0f / 9.0f, 1e-3f);
  EXPECT_FLOAT_EQ(wide.y, 37.0f);
  EXPECT_NEAR(on.HalfExtents({1080, 1920}).x, 37.0f * 9.0f / 16.0f, 1e-3f);
}

}  // namespace
}  // namespace orb
